#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "core/image.h"

namespace lumivex {

// A zoom factor of 2^level: 1/16 at the smallest, 32 at the largest, 1 at level 0.
constexpr int kMinZoomLevel = -4;
constexpr int kMaxZoomLevel = 5;
// From 8x on, a one-pixel grid separates the enlarged pixels.
constexpr int kGridZoomLevel = 3;

// The size a picture of `size` takes at `level`: below 1, a partial block at the right or
// bottom edge still takes a pixel, so that no row or column of the picture is lost.
QSize zoomedSize(QSize size, int level);

// The largest level at which the whole of a picture of `picture` fits into `view`; the smallest
// level when none does, and 1 for an empty picture.
int fitZoomLevel(QSize picture, QSize view);

// The image pixel under `point` of the zoomed surface (its top-left pixel below 1).
QPoint imagePointAt(QPoint point, int level);

// The picture reduced by 2^-level (level < 0): each pixel the rounded average of the block of
// pixels it covers, a partial block at the edges averaged over its own pixels.
Image reducedImage(const Image& image, int level);

// The part `part` of the surface that shows `image` enlarged by 2^level (level > 0), nearest
// neighbour, with the grid from kGridZoomLevel on. `part` lies inside the zoomed picture.
QImage enlargedPart(const Image& image, int level, const QRect& part);

}  // namespace lumivex
