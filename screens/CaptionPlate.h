#pragma once

#include <QRect>

class QPainter;

// A faint plate of the backdrop's colour, soft at the edges, under a small caption that stands over
// the moving core, so that the caption reads over any of its frames.
void paintCaptionPlate(QPainter& painter, const QRect& caption);
