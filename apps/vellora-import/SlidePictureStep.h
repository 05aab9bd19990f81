#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

class SlidePictureBatch;

// The deck's pictures for a written import: each object that is a picture
// made for its place on a slide (pictures/SlidePicture.h) into the folder
// slide-pictures/ of the import, and named in manifest.json beside the
// object it was made from, which stays as the server sent it:
//   "slidePicture": the picture the slide shows, relative to the folder
//       (slide-pictures/…, or the object itself when it needs no change);
//       absent for an object that is no picture;
//   "slidePictureNote": the line the slide shows instead, for a picture
//       that cannot be shown;
// and "slidePictures" at the top says how they were made. The pictures are
// made in a hidden folder that becomes slide-pictures/ once all are
// written, and the manifest is replaced in one step after that: a failed or
// interrupted run leaves the import as it was.
class SlidePictureStep : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int picturesPerSlide = 1;
        int pixelsPerInch = 220; // 0: full resolution
        QSize slideSize;         // in 1/100 mm; invalid: a new deck's
    };

    struct Outcome
    {
        bool written = false;
        QString error; // why not (empty when interrupted)
        int made = 0;  // pictures made for the slides
        int unshown = 0; // pictures that cannot be shown
    };

    static constexpr int DefaultPixelsPerInch = 220;
    static bool isPixelsPerInch(int value);

    // Tells `progress` how many pictures are done of how many, first with none.
    using Progress = std::function<void(int done, int total)>;
    Outcome run(const QString &importDir, const Options &options, const Progress &progress = {});

public slots:
    void cancel();

private:
    bool m_cancelled = false;
    SlidePictureBatch *m_batch = nullptr; // while run() makes pictures
};
