/*
 * Builds the fonts, labels and input fields that sheets share, with colours set on each widget.
 * The label and field come back without a parent, so the caller must give them one or delete them.
 */
#include "kit/SheetText.h"

#include "kit/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace SheetText {

QFont systemFont(qreal size, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // Pixel sizes are whole numbers here, so 10.5 becomes 11.
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    return font;
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, Qt::Alignment alignment)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Vertical centring is always added, so callers pass only a horizontal alignment.
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QLineEdit* field(const QString& placeholder, const QFont& font)
{
    auto* field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setFont(font);
    field->setFrame(false);
    // The style sheet needs the selection colour as separate channels, with its alpha, because
    // name() gives only red, green and blue.
    const QColor selection = Theme::withOpacity(Theme::cyan(), 0.35);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; border: none;"
                                        " selection-background-color: rgba(%2, %3, %4, %5); }")
                             .arg(Theme::ink().name())
                             .arg(selection.red())
                             .arg(selection.green())
                             .arg(selection.blue())
                             .arg(selection.alphaF()));
    // The style sheet sets no placeholder colour; the palette supplies it.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, Theme::ink3());
    field->setPalette(palette);
    return field;
}

} // namespace SheetText
