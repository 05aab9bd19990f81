#pragma once

#include "wizard/Twips.h"

#include <QRect>

// A control's place in twips: left and top from its container's top-left
// corner.
struct TwipsRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int right() const { return left + width; }
    int bottom() const { return top + height; }
    QRect toPixels() const { return Twips::rect(left, top, width, height); }

    bool operator==(const TwipsRect &) const = default;
};
