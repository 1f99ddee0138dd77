#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

class QPainter;

// Fills the polygon through `points` (non-zero winding) as `painter` does in Plus mode with
// antialiasing and no pen: the same light, written straight into the pixels of `target`
// (ARGB32_Premultiplied; its device pixel ratio is honoured), which `painter` paints on. Each pixel is
// lit by the share of its area the polygon covers, its corners on the painter's grid of 64ths of a
// pixel; a polygon reaching the picture's edge the painter still fills itself. The painter's pen and
// brush are left changed.
void fillLight(QPainter& painter, QImage& target, const QPointF* points, int count, const QColor& color);
