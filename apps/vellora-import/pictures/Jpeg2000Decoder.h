#pragma once

#include "PictureDecoder.h"

#include <QColorSpace>

#include <openjpeg.h>

// A JPEG 2000 picture (a .jp2 file or a bare .j2k codestream), decoded by
// OpenJPEG at the lowest resolution level that still gives the size wanted:
// each level halves both sides, so a master decodes at a fraction of its
// memory and time.
class Jpeg2000Decoder : public PictureDecoder
{
public:
    Jpeg2000Decoder(QIODevice &device, PictureFormat format);
    ~Jpeg2000Decoder() override;
    Jpeg2000Decoder(const Jpeg2000Decoder &) = delete;
    Jpeg2000Decoder &operator=(const Jpeg2000Decoder &) = delete;

    QSize size() const override { return m_size; }
    qint64 bytesToDecode(QSize wanted) const override;
    QImage decode(QSize wanted) override;

private:
    bool readHeader(PictureFormat format);
    // The number of levels to drop for `wanted`: 0 decodes every pixel.
    int reductionFor(QSize wanted) const;
    QSize sizeAt(int reduction) const;
    QImage toImage();

    static void onError(const char *message, void *decoder);

    QIODevice &m_device;
    opj_stream_t *m_stream = nullptr;
    opj_codec_t *m_codec = nullptr;
    opj_image_t *m_image = nullptr;
    QSize m_size;
    int m_levels = 1; // resolution levels: the full one and those below it
};
