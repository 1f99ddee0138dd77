/*
 * Looks at the seconds first: the cause is named only while some wait is left, and from zero down
 * the status plays no part.
 */
#include "screens/logic/RetryHint.h"

namespace {

QString whatWentWrong(std::optional<int> status)
{
    if (!status)
        return QStringLiteral("Couldn’t reach Claude");
    if (*status == 429)
        return QStringLiteral("Claude is busy");
    if (*status == 529)
        return QStringLiteral("Claude is overloaded");
    // Other statuses are told by their number, as in "(500)".
    return QStringLiteral("Claude returned an error (%1)").arg(*status);
}

} // namespace

QString RetryHint::text(std::optional<int> status, int secondsLeft)
{
    if (secondsLeft <= 0)
        return QStringLiteral("Asking Claude again\u2026");
    return QStringLiteral("%1: trying again in %2 s").arg(whatWentWrong(status)).arg(secondsLeft);
}
