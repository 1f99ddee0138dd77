#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>

// Adds antialiased lines no wider than a device pixel to `target` (ARGB32_Premultiplied; its device
// pixel ratio is honoured), as a painter's Plus mode strokes them: such a line lights, at each step
// along its longer axis, the two pixels across it that its centre falls between, each by how near the
// centre passes, the first and last steps by how much of them the line covers, all scaled by the
// width. The painter hands every one of those pixels to its blending on its own, which makes hundreds
// of short lines of light cost more than the rest of a frame of the particle core; these go straight
// into the pixels. `width` times the pixel ratio must not exceed 1.
void addHairlines(QImage& target, const QLineF* lines, int count, const QColor& color, double width);
