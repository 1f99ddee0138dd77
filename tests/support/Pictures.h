#pragma once

#include <QImage>
#include <QSize>

// The largest difference of one channel, alpha too, between two pictures; 256 when their sizes differ.
int largestChannelDifference(const QImage& a, const QImage& b);

// A picture of `size` logical pixels at `ratio` (ARGB32_Premultiplied) with light already in it, every
// level from none to full, so that light added to it shows its rounding and where it saturates.
QImage litPicture(const QSize& size, qreal ratio);
