#include "platform/core/ShownText.h"

namespace {

// Characters that change how the rest of a line is laid out rather than adding to it.
bool isDirectionControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

} // namespace

QString ShownText::clean(QStringView text, qsizetype limit)
{
    QString shown;
    // Reading stops soon after the limit: the rest of a huge text is never looked at.
    shown.reserve(std::min(text.size(), limit + 1));
    bool cut = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || c == u'\t') {
            shown += u' ';
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || isDirectionControl(c)) {
            continue;
        } else {
            shown += QChar(c);
        }
        if (shown.size() > limit) {
            cut = true;
            break;
        }
    }
    shown = shown.trimmed();
    if (!cut)
        return shown;
    shown.truncate(std::max<qsizetype>(0, limit - 1));
    // Never leave half of a surrogate pair at the cut.
    if (!shown.isEmpty() && shown.back().isHighSurrogate())
        shown.chop(1);
    return shown.trimmed() + QChar(0x2026);
}
