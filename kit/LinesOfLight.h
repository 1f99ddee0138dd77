#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>

class QPainter;

// Strokes `lines` as `painter` does in Plus mode with antialiasing, each line on its own with a flat-
// capped solid pen of `color` and `width`: the same light, written straight into the pixels of
// `target` (ARGB32_Premultiplied; its device pixel ratio is honoured), which `painter` paints on. The
// painter hands every pixel of every stroke to its blending on its own, which makes hundreds of short
// lines of light cost more than the rest of a frame of the particle core.
//
// A line no wider than a device pixel lights, at each step along its longer axis, the two pixels across
// it that its centre falls between, each by how near the centre passes, the first and last steps by how
// much of them the line covers, all scaled by the width. A wider line is the rectangle around it, its
// corners on the painter's grid of 64ths of a pixel, and lights each pixel by the share of its area the
// rectangle covers. The few the painter draws another way (wide lines within a 64th of a pixel of level
// or upright, or reaching the picture's edge) it still draws, in turn with the others. The painter's pen
// is left changed.
void strokeLinesOfLight(QPainter& painter, QImage& target, const QLineF* lines, int count,
                        const QColor& color, double width);
