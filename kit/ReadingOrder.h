#pragma once

#include <QList>

class QWidget;

// Tab and Shift+Tab in the order a person reads a window: widgets side by side from left to right,
// rows from top to bottom, and each widget's own controls before the next widget's. Qt's focus chain
// follows the order widgets were made and reparented in, which for contents built after the window
// (a space, a sheet) left whole groups of controls out of reach.
namespace ReadingOrder {

// The widgets inside `scope` (itself excluded) that Tab may reach: shown, enabled and taking focus by
// Tab, in reading order.
QList<QWidget*> focusables(const QWidget* scope);

// Moves the keyboard focus to the next (or previous) of focusables(scope) after the focus widget,
// wrapping around, and scrolls it into view; to `scope` itself when there is none. Returns true.
bool focusNext(QWidget* scope, bool next);

} // namespace ReadingOrder
