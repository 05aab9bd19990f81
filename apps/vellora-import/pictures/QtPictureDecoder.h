#pragma once

#include "PictureDecoder.h"

#include <QImageReader>

// A picture that Qt's image readers decode: JPEG, PNG, GIF and BMP, and
// TIFF and WebP through Debian's qt6-image-formats-plugins.
class QtPictureDecoder : public PictureDecoder
{
public:
    QtPictureDecoder(QIODevice &device, PictureFormat format);

    QSize size() const override;
    bool isTransformed() const override;
    qint64 bytesToDecode(QSize wanted) const override;
    QImage decode(QSize wanted) override;

private:
    // `wanted` as the picture is stored, for the reader's scaled size.
    QSize stored(QSize shown) const;
    bool decodesReduced() const;

    QImageReader m_reader;
    QSize m_storedSize;
    QImageIOHandler::Transformations m_transformation = QImageIOHandler::TransformationNone;
    int m_bytesPerPixel = 4;
};
