#include "SlidePicture.h"

#include "JpegHeader.h"
#include "MemoryBudget.h"
#include "PictureDecoder.h"
#include "PictureLimits.h"
#include "SlideFrame.h"

#include <QColorSpace>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

#include <unordered_set>

namespace {

using Kind = SlidePictureResult::Kind;

// Enough of a JPEG's head to find its frame header after the usual
// metadata (EXIF with a thumbnail, an ICC profile).
constexpr qint64 JpegHeadBytes = 256 * 1024;
// A grey picture of at most this many greys is a drawing, not a photograph.
constexpr int FewGreys = 16;

bool isGrey(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16: return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: return image.allGray();
    default: return false;
    }
}

bool hasTransparentPixels(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return true;
        }
    }
    return false;
}

// Whether the picture is drawn in few colours (line art, a map, a diagram)
// rather than photographed: counted until there are too many to be few.
bool hasFewColours(const QImage &image, bool grey)
{
    const int few = grey ? FewGreys : PictureLimits::FewColours;
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB)
        return image.colorCount() <= few;
    const QImage rgb = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::unordered_set<QRgb> seen;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (seen.insert(line[x]).second && int(seen.size()) > few)
                return false;
        }
    }
    return true;
}

bool isSrgb(const QColorSpace &space)
{
    return !space.isValid() || space == QColorSpace(QColorSpace::SRgb);
}

// The picture in 8 bits a channel and sRGB, with no profile attached (a
// picture without one is sRGB to every program).
QImage inSrgb(QImage image, bool grey, bool transparent)
{
    if (grey)
        return image.convertToFormat(QImage::Format_Grayscale8);
    image = image.convertToFormat(transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!isSrgb(image.colorSpace()))
        image.convertToColorSpace(QColorSpace::SRgb);
    image.setColorSpace(QColorSpace());
    return image;
}

SlidePictureResult write(const QImage &image, const QString &targetStem, bool asPng, QSize shownSize)
{
    SlidePictureResult result{Kind::NotWritten, targetStem + (asPng ? QStringLiteral(".png") : QStringLiteral(".jpg")),
                              shownSize, {}};
    QSaveFile file(result.file);
    if (!file.open(QIODevice::WriteOnly)) {
        result.detail = file.errorString();
        return result;
    }
    QImageWriter writer(&file, asPng ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
    if (!asPng) {
        writer.setQuality(PictureLimits::JpegQuality);
        writer.setOptimizedWrite(true);
    }
    if (!writer.write(image)) {
        // A failed write of the device says more than the writer.
        result.detail = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.detail = file.errorString();
        return result;
    }
    result.kind = Kind::Made;
    return result;
}

} // namespace

SlidePictureResult makeSlidePicture(const SlidePictureRequest &request, MemoryBudget &budget)
{
    QFile file(request.source);
    if (!file.open(QIODevice::ReadOnly))
        return {Kind::Unreadable, {}, {}, file.errorString()};
    // Read before the decoder reads on: Qt's reader turns CMYK into RGB
    // without a word, and presentation programs show CMYK JPEGs wrongly.
    const bool cmyk = jpegComponentCount(file.peek(JpegHeadBytes)) == 4;
    const std::unique_ptr<PictureDecoder> decoder = PictureDecoder::open(file);
    if (!decoder)
        return {Kind::NotAPicture, {}, {}, {}};
    const PictureFormat format = decoder->format();
    const QSize size = decoder->size();
    if (!size.isValid())
        return {Kind::Unreadable, {}, {}, decoder->error()};

    const bool fullResolution = !request.box.isValid();
    const QSize wanted = fittedSize(size, request.box);
    // A JPEG or PNG that fits its place and is shown upright needs no work
    // unless its colours are not sRGB, which only decoding tells; decoding
    // also tells that it is whole.
    const bool mayComeAsItIs = isShownEverywhere(format) && !(format == PictureFormat::Jpeg && cmyk)
        && (fullResolution || (wanted == size && !decoder->isTransformed()));
    const qint64 bytes = decoder->bytesToDecode(wanted);
    if (bytes > PictureLimits::OnePictureBytes)
        return {Kind::TooLarge, {}, size, {}};
    const MemoryClaim claim(budget, bytes);
    if (!claim.granted())
        return {Kind::Cancelled, {}, size, {}};
    QImage image = decoder->decode(wanted);
    if (image.isNull())
        return {Kind::Unreadable, {}, size, decoder->error()};
    // At full resolution the server's bytes are kept as they are, once
    // they are known to be a picture the budget can hold.
    if (mayComeAsItIs && (fullResolution || isSrgb(image.colorSpace())))
        return {Kind::AsItCame, {}, size, {}};

    // Drawn or photographed is told before scaling, which blends colours.
    const bool grey = isGrey(image);
    const bool fewColours = hasFewColours(image, grey);
    if (image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool transparent = hasTransparentPixels(image);
    const bool asPng = fullResolution || transparent || fewColours;
    return write(inSrgb(std::move(image), grey, transparent), request.targetStem, asPng, size);
}
