#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

// Plain texts of the sheets.
namespace SheetText {

// The system interface font at `size` logical pixels.
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);

// A word-wrapped plain-text label (never read as rich text) in `font` and `color`.
QLabel* label(const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment alignment = Qt::AlignLeft);

} // namespace SheetText
