/*
 * Finds the grid that SlideGeometry lists for a picture count, splits the slide into its cells in
 * 1/100 mm, turns a cell into pixels, and fits a picture into a box.
 */
#include "SlideFrame.h"

#include "SlideGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double HundredthsOfMmPerInch = 2540.0;

const SlideGeometry::Grid *gridFor(int picturesPerSlide)
{
    for (const SlideGeometry::Grid &grid : SlideGeometry::Grids) {
        if (grid.pictures == picturesPerSlide)
            return &grid;
    }
    return nullptr;
}

} // namespace

SlideFrame SlideFrame::forNewDeck(int picturesPerSlide, bool titled)
{
    return {SlideGeometry::DefaultWidth, SlideGeometry::DefaultHeight, picturesPerSlide, titled};
}

bool SlideFrame::isPicturesPerSlide(int count)
{
    return gridFor(count) != nullptr;
}

QSize SlideFrame::cell() const
{
    const SlideGeometry::Grid *grid = gridFor(picturesPerSlide);
    if (!grid)
        return {};
    using namespace SlideGeometry;
    // As the builder's layout.plan computes it.
    const int top = Margin + (titled ? TitleHeight + Gap : 0);
    // Margins on both sides and a gap between columns come off first, and the rest is split
    // evenly; integer division drops the remainder, so the cells never outgrow the slide.
    const int width = (slideWidth - 2 * Margin - (grid->columns - 1) * Gap) / grid->columns;
    const int height = (slideHeight - Margin - top - (grid->rows - 1) * Gap) / grid->rows;
    if (width <= 0 || height <= 0)
        return {};
    return {width, height};
}

QSize SlideFrame::pixels(int pixelsPerInch) const
{
    const QSize box = cell();
    if (box.isEmpty())
        return {};
    const auto toPixels = [pixelsPerInch](int length) {
        // For example, 12,750 hundredths of a mm at 150 pixels per inch is 12750 × 150 / 2540 =
        // 752.95…, which rounds up to 753 pixels.
        return int(std::ceil(length * pixelsPerInch / HundredthsOfMmPerInch));
    };
    return {toPixels(box.width()), toPixels(box.height())};
}

QSize fittedSize(QSize picture, QSize box)
{
    if (!box.isValid() || box.isEmpty() || picture.isEmpty())
        return picture;
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return picture;
    // The smaller ratio keeps both sides inside the box: 4000 × 3000 into 1000 × 1000 scales by
    // 0.25 to 1000 × 750; the max keeps a very thin side from rounding to 0.
    const double scale = std::min(double(box.width()) / picture.width(), double(box.height()) / picture.height());
    return {std::max(1, int(std::lround(picture.width() * scale))), std::max(1, int(std::lround(picture.height() * scale)))};
}
