#pragma once

#include <chrono>
#include <functional>

class QWidget;

// Runs `then` once, on the turn after the first frame of `widget`'s window has been painted, or
// `atTheLatest` after the call when the desktop never exposes the window. Work that the first frame
// does not draw waits for it this way. Nothing runs once `widget` is gone. Call it when `widget` is
// shown.
// Has the desktop fill the window `window` with its palette's window colour where the window has not
// been painted yet: from the moment it maps until its first frame, and where a resize uncovers new
// area. Without it the desktop shows black there (or whatever lay beneath) for as long as the program
// takes to paint. Creates the window's native window; call it before the window is shown. Does
// nothing on desktops other than X11.
void fillUnpaintedWithWindowColour(QWidget* window);

void whenFirstFramePainted(QWidget* widget, std::function<void()> then,
                           std::chrono::milliseconds atTheLatest = std::chrono::seconds(1));
