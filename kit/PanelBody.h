#pragma once

#include <QColor>
#include <QRect>

class PictureCache;
class QPainter;

// A panel's body: its tinted fill and the thin outline inside its bounds.
namespace PanelBody {

// Paints the body on `frame` directly.
void paint(QPainter& painter, const QRectF& frame, const QColor& accent);

// The same from a picture kept per size, accent and pixel ratio, where the painter only moves and fades
// nothing, the body is no longer than a window can show and its picture fits in what is kept (else
// directly). Painted directly, each fill taller than about a hundred device rows is handed to Qt's
// worker threads in slices; for a body's fill and the two sides of its outline that hand-off costs far
// more than the pixels, and much more on a busy machine, where one picture is one blend.
void paintCached(QPainter& painter, const QRect& frame, const QColor& accent);

// The pictures kept (a few screens of panels at most).
PictureCache& pictures();

} // namespace PanelBody
