#pragma once

#include <chrono>
#include <functional>

class QWidget;

// Runs `then` once, on the turn after the first frame of `widget`'s window has been painted, or
// `atTheLatest` after the call when the desktop never exposes the window. Work that the first frame
// does not draw waits for it this way. Nothing runs once `widget` is gone. Call it when `widget` is
// shown.
void whenFirstFramePainted(QWidget* widget, std::function<void()> then,
                           std::chrono::milliseconds atTheLatest = std::chrono::seconds(1));
