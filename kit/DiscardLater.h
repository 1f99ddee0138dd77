#pragma once

class QWidget;

// Takes `widget` out of its parent at once and deletes it once control is back in the event loop:
// the button whose click led here may be inside it.
void discardLater(QWidget* widget);
