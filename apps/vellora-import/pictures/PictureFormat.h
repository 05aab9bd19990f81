#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The picture formats a collection holds, told by the file's first bytes
// (never by its name, which the server chose). Only these are decoded: Qt's
// other readers (TGA, WBMP, ICO …) take almost any bytes for a picture.
enum class PictureFormat {
    Unknown,
    Jpeg,
    Png,
    Gif,
    Bmp,
    Tiff,
    WebP,
    Jp2, // JPEG 2000 in its JP2 box structure
    J2k, // a bare JPEG 2000 codestream
};

// How many first bytes sniffPictureFormat looks at.
constexpr qsizetype PictureSignatureLength = 16;

PictureFormat sniffPictureFormat(QByteArrayView head);

// The name of Qt's reader for the format; empty for JPEG 2000 and Unknown.
QByteArray qtReaderName(PictureFormat format);

// Whether every presentation program shows the format as it is.
bool isShownEverywhere(PictureFormat format);
