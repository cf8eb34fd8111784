// Classic 3D edges (internal).
#pragma once

#include <QPainter>
#include <QRect>

namespace glimra::vcl {

// Draws a one-pixel edge inside `r` and returns the rectangle inside it. Raised: light top and
// left, dark bottom and right; lowered the other way round.
QRect DrawBevel(QPainter& p, QRect r, bool raised, int width = 1);

} // namespace glimra::vcl
