#pragma once

#include <QString>
#include <optional>

// The new-idea sheet's rule for its title, apart from its widgets.
namespace NewIdea {

// The title as saved: the typed text without white space (line breaks included) at either end; none
// when nothing is left, so an idea can never be saved without a title. The body is saved as typed.
std::optional<QString> title(const QString& typed);

} // namespace NewIdea
