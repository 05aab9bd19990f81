/*
 * Tells a picture format by fixed signatures at the start of the head, tried in order with the
 * first match winning, and maps each format to its Qt reader name and to whether it is shown
 * everywhere. A head shorter than a signature never matches it, so a short or empty head gives
 * Unknown.
 */
#include "PictureFormat.h"

namespace {

bool startsWith(QByteArrayView head, QByteArrayView signature, qsizetype at = 0)
{
    // The length check comes first, so sliced never reads past the end of the head.
    return head.size() >= at + signature.size() && head.sliced(at, signature.size()) == signature;
}

} // namespace

PictureFormat sniffPictureFormat(QByteArrayView head)
{
    using namespace Qt::StringLiterals;
    if (startsWith(head, "\xFF\xD8\xFF"_ba))
        return PictureFormat::Jpeg;
    if (startsWith(head, "\x89PNG\r\n\x1A\n"_ba))
        return PictureFormat::Png;
    if (startsWith(head, "GIF87a"_ba) || startsWith(head, "GIF89a"_ba))
        return PictureFormat::Gif;
    if (startsWith(head, "BM"_ba))
        return PictureFormat::Bmp;
    // Classic TIFF (42) and BigTIFF (43), in either byte order.
    if (startsWith(head, "II*\0"_ba) || startsWith(head, "MM\0*"_ba) || startsWith(head, "II+\0"_ba)
        || startsWith(head, "MM\0+"_ba))
        return PictureFormat::Tiff;
    // WebP is a RIFF container whose bytes 4 to 7 hold a size, so its kind is checked at offset 8.
    if (startsWith(head, "RIFF"_ba) && startsWith(head, "WEBP"_ba, 8))
        return PictureFormat::WebP;
    if (startsWith(head, "\0\0\0\x0CjP  \r\n\x87\n"_ba))
        return PictureFormat::Jp2;
    if (startsWith(head, "\xFF\x4F\xFF\x51"_ba))
        return PictureFormat::J2k;
    return PictureFormat::Unknown;
}

QByteArray qtReaderName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Jpeg: return QByteArrayLiteral("jpeg");
    case PictureFormat::Png: return QByteArrayLiteral("png");
    case PictureFormat::Gif: return QByteArrayLiteral("gif");
    case PictureFormat::Bmp: return QByteArrayLiteral("bmp");
    case PictureFormat::Tiff: return QByteArrayLiteral("tiff");
    case PictureFormat::WebP: return QByteArrayLiteral("webp");
    case PictureFormat::Jp2:
    case PictureFormat::J2k:
    case PictureFormat::Unknown: break;
    }
    return {};
}

bool isShownEverywhere(PictureFormat format)
{
    return format == PictureFormat::Jpeg || format == PictureFormat::Png;
}
