/*
 * Picks a decoder from the file's first bytes: JPEG 2000 goes to its own decoder, every other
 * known format to Qt's readers, unknown bytes to none.
 */
#include "PictureDecoder.h"

#include "Jpeg2000Decoder.h"
#include "QtPictureDecoder.h"

#include <QIODevice>

std::unique_ptr<PictureDecoder> PictureDecoder::open(QIODevice &device)
{
    const PictureFormat format = sniffPictureFormat(device.peek(PictureSignatureLength));
    switch (format) {
    case PictureFormat::Unknown: return nullptr;
    case PictureFormat::Jp2:
    case PictureFormat::J2k: return std::make_unique<Jpeg2000Decoder>(device, format);
    default: return std::make_unique<QtPictureDecoder>(device, format);
    }
}

qint64 pictureBytes(QSize size, int bytesPerPixel)
{
    if (!size.isValid())
        return 0;
    // Widened before multiplying: 50,000 × 50,000 × 4 is 10,000,000,000, past int's range.
    return qint64(size.width()) * qint64(size.height()) * bytesPerPixel;
}
