#pragma once

#include <QRect>
#include <QtMath>

// Form geometry is written in twips; one logical pixel is 15 twips (Qt's
// high-DPI scaling takes it from there).
namespace Twips {

constexpr int PerPixel = 15;

inline int toPixels(int twips)
{
    return qRound(double(twips) / PerPixel);
}

inline QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

} // namespace Twips
