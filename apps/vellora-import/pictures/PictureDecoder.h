#pragma once

#include "PictureFormat.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QIODevice;

// Decodes one picture: its header first, so that its size and what decoding
// it takes are known before anything is decoded, then its pixels, at a
// reduced size where the format allows that (JPEG at 1/2, 1/4 or 1/8,
// JPEG 2000 at a lower resolution level). Sizes are as the picture is shown:
// its orientation (EXIF, TIFF) applied.
class PictureDecoder
{
public:
    virtual ~PictureDecoder() = default;

    // A decoder for the picture on `device` (open for reading, seekable, and
    // left to the caller), chosen by its first bytes; null when they are
    // those of no picture format a collection holds.
    static std::unique_ptr<PictureDecoder> open(QIODevice &device);

    PictureFormat format() const { return m_format; }
    // Invalid when the header could not be read (see error()).
    virtual QSize size() const = 0;
    // Whether the picture is stored other than it is shown (rotated, mirrored).
    virtual bool isTransformed() const { return false; }
    // The memory that decode(wanted) takes at its peak.
    virtual qint64 bytesToDecode(QSize wanted) const = 0;
    // The picture at `wanted` pixels or somewhat more (a reduced decode
    // stops at the step above it), or at full size where the format cannot
    // decode less; an invalid `wanted` decodes every pixel. A null image
    // when it cannot be decoded (see error()).
    virtual QImage decode(QSize wanted) = 0;
    // Why the header or the pixels could not be read, in the reader's words.
    QString error() const { return m_error; }

protected:
    explicit PictureDecoder(PictureFormat format) : m_format(format) {}

    QString m_error;

private:
    PictureFormat m_format;
};

// The bytes a picture of `size` takes in memory at `bytesPerPixel`.
qint64 pictureBytes(QSize size, int bytesPerPixel);
