#pragma once

#include <QSize>
#include <QString>

class MemoryBudget;

// One picture of the deck, made from an object file for its place on a
// slide: scaled down to fit `box` (the pixels its place needs at the deck's
// resolution) keeping its aspect ratio, its orientation applied, its colours
// converted to sRGB, and written as JPEG (a photograph) or PNG (transparent,
// or of few colours). A JPEG or PNG that needs none of that is shown as it
// came. With no box (full resolution) a JPEG or PNG is always shown as it
// came, and any other picture becomes a PNG of every pixel. Either way a
// picture is decoded first: one too large for the budget, or one that cannot
// be decoded, is never handed to a presentation program.
struct SlidePictureRequest
{
    QString source;     // the object file
    QString targetStem; // where a made picture goes, without its suffix (.jpg or .png is added)
    QSize box;          // invalid: full resolution
};

struct SlidePictureResult
{
    enum class Kind {
        AsItCame,    // the object itself is the slide's picture
        Made,        // `file` is the slide's picture
        NotAPicture, // the object is in no picture format a collection holds
        Unreadable,  // a picture, but its header or pixels cannot be decoded
        TooLarge,    // decoding it would take more memory than one picture may have
        NotWritten,  // the picture was made but could not be written (`detail` says why)
        Cancelled,
    };
    Kind kind = Kind::Cancelled;
    QString file;   // the picture made
    QSize size;     // the picture's own size, as shown; invalid when unknown
    QString detail; // the reader's or the file system's words
};

// Waits for its share of `budget` before decoding; cancelling the budget
// ends that wait. Safe to run for several pictures at once.
SlidePictureResult makeSlidePicture(const SlidePictureRequest &request, MemoryBudget &budget);
