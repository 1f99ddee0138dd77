#include "kit/SheetText.h"

#include <QApplication>
#include <QLabel>

namespace SheetText {

QFont systemFont(qreal size, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    return font;
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, Qt::Alignment alignment)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace SheetText
