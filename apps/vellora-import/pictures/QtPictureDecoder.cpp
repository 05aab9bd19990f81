#include "QtPictureDecoder.h"

#include "PictureLimits.h"

#include <algorithm>

namespace {

// What a pixel of the reader's format takes, at least that of the 32-bit
// formats it is scaled in; 16 bits a channel (and unknown) count 8 bytes.
int bytesPerPixelOf(QImage::Format format)
{
    const int depth = format == QImage::Format_Invalid ? 64 : QImage::toPixelFormat(format).bitsPerPixel();
    return std::max(4, (depth + 7) / 8);
}

} // namespace

QtPictureDecoder::QtPictureDecoder(QIODevice &device, PictureFormat format)
    : PictureDecoder(format)
    , m_reader(&device, qtReaderName(format))
{
    m_reader.setDecideFormatFromContent(false);
    m_reader.setAutoTransform(true);
    // The readers refuse to allocate more than this, whatever the header said.
    m_reader.setAllocationLimit(int(PictureLimits::OnePictureBytes >> 20));
    m_storedSize = m_reader.size();
    if (!m_storedSize.isValid() || m_storedSize.isEmpty()) {
        m_storedSize = {};
        m_error = m_reader.errorString();
        return;
    }
    m_transformation = m_reader.transformation();
    m_bytesPerPixel = bytesPerPixelOf(m_reader.imageFormat());
}

QSize QtPictureDecoder::size() const
{
    return stored(m_storedSize);
}

bool QtPictureDecoder::isTransformed() const
{
    return m_transformation != QImageIOHandler::TransformationNone;
}

// A quarter turn swaps the sides; both ways, so this also turns a shown
// size into a stored one.
QSize QtPictureDecoder::stored(QSize shown) const
{
    return m_transformation.testFlag(QImageIOHandler::TransformationRotate90) ? shown.transposed() : shown;
}

bool QtPictureDecoder::decodesReduced() const
{
    // Qt's JPEG reader decodes at 1/2, 1/4 or 1/8 the size with libjpeg's
    // scaling; the others decode every pixel and are scaled afterwards.
    return format() == PictureFormat::Jpeg;
}

qint64 QtPictureDecoder::bytesToDecode(QSize wanted) const
{
    if (!m_storedSize.isValid())
        return 0;
    const QSize target = wanted.isValid() ? stored(wanted).boundedTo(m_storedSize) : m_storedSize;
    if (decodesReduced()) {
        // The largest step of libjpeg's that still gives at least the target.
        int denominator = 8;
        while (denominator > 1
               && (m_storedSize.width() / denominator < target.width() || m_storedSize.height() / denominator < target.height()))
            denominator /= 2;
        const QSize decoded((m_storedSize.width() + denominator - 1) / denominator,
                            (m_storedSize.height() + denominator - 1) / denominator);
        return pictureBytes(decoded, 4) + pictureBytes(target, 4);
    }
    // The decoded picture, a copy in a format the scaling takes, the result.
    return 2 * pictureBytes(m_storedSize, m_bytesPerPixel) + pictureBytes(target, 4);
}

QImage QtPictureDecoder::decode(QSize wanted)
{
    if (!m_storedSize.isValid())
        return {};
    if (decodesReduced() && wanted.isValid() && wanted != size()) {
        m_reader.setScaledSize(stored(wanted).boundedTo(m_storedSize));
        m_reader.setQuality(100); // smooth scaling after libjpeg's
    }
    QImage image;
    if (!m_reader.read(&image)) {
        m_error = m_reader.errorString();
        return {};
    }
    return image;
}
