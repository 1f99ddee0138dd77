#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;

// Plain texts of the sheets.
namespace SheetText {

// The system interface font at `size` logical pixels.
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);

// A word-wrapped plain-text label (never read as rich text) in `font` and `color`.
QLabel* label(const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment alignment = Qt::AlignLeft);

// A frameless, see-through one-line field in `font`: ink text, a faint cyan selection, the
// placeholder in ink3.
QLineEdit* field(const QString& placeholder, const QFont& font);

} // namespace SheetText
