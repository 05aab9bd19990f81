// The deck's picture reader: any bytes a server sends as an object, read as
// the pictures for the slides are made: the format told by the first bytes,
// the JPEG frame header, the picture's header, what decoding it takes, and
// its pixels at a thumbnail's size. A picture is decoded only when that
// takes at most kDecodeBytes, far below the program's own budget, so that an
// input claiming a large picture costs the run no more than a small one.

#include "FuzzSupport.h"

#include "JpegHeader.h"
#include "PictureDecoder.h"
#include "SlideFrame.h"

#include <QBuffer>
#include <QLoggingCategory>

namespace {
constexpr qint64 kDecodeBytes = qint64(64) << 20;
const QSize kBox(64, 64);
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The readers' warnings about broken input, by the thousand.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false\nqt.imageformats*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const int components = jpegComponentCount(bytes);
    FUZZ_CHECK(components >= 0 && components <= 255);

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::unique_ptr<PictureDecoder> decoder = PictureDecoder::open(buffer);
    if (!decoder)
        return 0;
    const QSize pictureSize = decoder->size();
    if (!pictureSize.isValid())
        return 0;
    FUZZ_CHECK(!pictureSize.isEmpty());
    const QSize wanted = fittedSize(pictureSize, kBox);
    FUZZ_CHECK(wanted.width() >= 1 && wanted.width() <= kBox.width() && wanted.height() >= 1 && wanted.height() <= kBox.height());
    const qint64 needed = decoder->bytesToDecode(wanted);
    FUZZ_CHECK(needed > 0);
    if (needed > kDecodeBytes)
        return 0;
    const QImage image = decoder->decode(wanted);
    FUZZ_CHECK(image.isNull() || !image.size().isEmpty());
    return 0;
}
