#include "kit/ClampedText.h"

#include <QTextLayout>
#include <algorithm>

namespace ClampedText {

namespace {

// Texts this short are measured whole.
constexpr qsizetype kShort = 256;

// The first `count` characters, not splitting a surrogate pair.
QString start(const QString& text, qsizetype count)
{
    if (count >= text.size())
        return text;
    if (count > 0 && text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(count);
}

// A first guess of how many characters `lines` lines `width` wide hold: twice what average characters
// would fill. Narrower characters are caught by growing the guess.
qsizetype guess(const QFontMetricsF& metrics, qreal width, int lines)
{
    const qreal average = std::max<qreal>(1, metrics.averageCharWidth());
    return qsizetype(2 * lines * (std::max<qreal>(width, 0) / average + 1)) + 16;
}

// The lines of `text` as `lines` lays them out; `overflows` tells whether the text certainly goes on
// past what the lines show.
QStringList layOut(const QString& text, const QFont& font, qreal width, int maxLines, bool& overflows)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    QStringList shown;
    overflows = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (shown.size() == maxLines - 1) {
            // The last line allowed holds the rest of the text, cut to fit.
            const QString rest = laid.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
            overflows = elided != rest;
            shown << elided;
            break;
        }
        shown << laid.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return shown;
}

} // namespace

QString elideRight(const QFontMetricsF& metrics, const QString& text, qreal width)
{
    qsizetype count = std::max(kShort, guess(metrics, width, 1));
    while (count < text.size()) {
        // A start that already overflows elides exactly as the whole text does.
        const QString head = start(text, count);
        const QString elided = metrics.elidedText(head, Qt::ElideRight, width);
        if (elided != head)
            return elided;
        count *= 2;
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

QStringList lines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    if (text.isEmpty() || width <= 0)
        return {};
    maxLines = std::max(1, maxLines);
    qsizetype count = std::max(kShort, guess(QFontMetricsF(font), width, maxLines));
    bool overflows = false;
    while (count < text.size()) {
        const QStringList shown = layOut(start(text, count), font, width, maxLines, overflows);
        if (overflows)
            return shown;
        count *= 2;
    }
    return layOut(text, font, width, maxLines, overflows);
}

qreal oneLineWidth(const QFontMetricsF& metrics, const QString& text, qsizetype maxCharacters)
{
    QString line = start(text, maxCharacters);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return metrics.horizontalAdvance(line);
}

QString capped(const QString& text, qsizetype maxCharacters)
{
    if (text.size() <= maxCharacters)
        return text;
    return start(text, maxCharacters) + QChar(0x2026);
}

} // namespace ClampedText
