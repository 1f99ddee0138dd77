/*
 * Trims before testing for emptiness, so white space alone gives no title.
 */
#include "screens/logic/NewIdea.h"

namespace NewIdea {

std::optional<QString> title(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace NewIdea
