#pragma once

#include <QColor>

// The eight named interface colours. Each is read from its colour asset on first use and kept for the
// life of the process; a missing asset gives an opaque magenta so the gap is seen, not silently black.
namespace Theme {

const QColor& bg();
const QColor& ink();
const QColor& ink2();
const QColor& ink3();
const QColor& onInk();
const QColor& accent();
const QColor& cyan();
const QColor& amber();

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(const QColor& color, qreal opacity);

} // namespace Theme
