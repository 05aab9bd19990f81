#pragma once

#include <QSize>

#include <optional>

// Where a picture goes on an item slide of the deck: the largest box it can
// take, a cell of the slide's grid below the title band (its caption, when
// there is one, takes a part of that box, so the picture is placed a little
// smaller, never larger). Sizes are in 1/100 mm, as the office measures them.
struct SlideFrame
{
    int slideWidth = 0;
    int slideHeight = 0;
    int picturesPerSlide = 1;
    bool titled = true;

    // A new deck's slides (the builder makes them this size).
    static SlideFrame forNewDeck(int picturesPerSlide, bool titled);
    // Whether the builder has a grid for this many pictures a slide.
    static bool isPicturesPerSlide(int count);

    // The cell, in 1/100 mm; empty for a count without a grid or a slide too
    // small to hold one.
    QSize cell() const;
    // The pixels that fill the cell at `pixelsPerInch`, rounded up.
    QSize pixels(int pixelsPerInch) const;
};

// The size a picture is made in: scaled down to fit `box` keeping its
// aspect ratio, never up; an invalid box keeps every pixel.
QSize fittedSize(QSize picture, QSize box);
