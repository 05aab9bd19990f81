/*
 * Decodes JPEG 2000 pictures, whether raw codestreams or JP2 files, through OpenJPEG reading
 * straight from a QIODevice. The constructor reads only the header, which gives the size and the
 * number of resolution levels that every component has. bytesToDecode and decode then choose the
 * largest reduction whose size still covers the wanted size, so a large picture is decoded
 * smaller. decode converts the components (grey, RGB, YCbCr or CMYK, with or without alpha) into a
 * QImage. The first error OpenJPEG reports becomes the error text.
 */
#include "Jpeg2000Decoder.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The user data is the device that readHeader gives the stream.
QIODevice &deviceOf(void *data)
{
    return *static_cast<QIODevice *>(data);
}

OPJ_SIZE_T readFrom(void *buffer, OPJ_SIZE_T bytes, void *data)
{
    const qint64 read = deviceOf(data).read(static_cast<char *>(buffer), qint64(bytes));
    // Qt returns 0 at the end of the device and -1 on error; both are reported as the end marker.
    return read > 0 ? OPJ_SIZE_T(read) : OPJ_SIZE_T(-1); // OpenJPEG's end of stream
}

OPJ_OFF_T skipIn(OPJ_OFF_T bytes, void *data)
{
    QIODevice &device = deviceOf(data);
    // A skip that would land before the start or past the end is refused with -1; otherwise the
    // full count is reported as skipped.
    const qint64 target = device.pos() + bytes;
    if (target < 0 || target > device.size() || !device.seek(target))
        return -1;
    return bytes;
}

OPJ_BOOL seekIn(OPJ_OFF_T position, void *data)
{
    QIODevice &device = deviceOf(data);
    return position >= 0 && position <= device.size() && device.seek(position) ? OPJ_TRUE : OPJ_FALSE;
}

void ignore(const char *, void *) {}

// Divides by 2^shift, rounding up: 5 shifted by 1 gives 3.
int ceilShift(OPJ_UINT32 value, int shift)
{
    return int((quint64(value) + (quint64(1) << shift) - 1) >> shift);
}

// A component's sample as 8 bits, whatever its precision and sign.
struct SampleScale
{
    // Signed samples are shifted to start at zero. For a signed 12-bit component the offset is
    // 2048 and the maximum 4095, so -2048 maps to 0 and 2047 to 255. An unsigned 8-bit component
    // passes unchanged. readHeader keeps the precision within 1 to 31, so these shifts fit in 64
    // bits.
    explicit SampleScale(const opj_image_comp_t &component)
        : offset(component.sgnd ? qint64(1) << (component.prec - 1) : 0)
        , maximum((qint64(1) << component.prec) - 1)
    {
    }

    int operator()(OPJ_INT32 sample) const
    {
        const qint64 value = std::clamp(qint64(sample) + offset, qint64(0), maximum);
        return int(value * 255 / maximum);
    }

    qint64 offset;
    qint64 maximum;
};

// Samples of a component, which may have fewer than the first one (YCbCr
// 4:2:0 stores its colour at half the size).
class ComponentReader
{
public:
    ComponentReader(const opj_image_comp_t &component, int width, int height)
        : m_component(component), m_scale(component), m_width(width), m_height(height)
    {
    }

    int at(int x, int y) const
    {
        // Maps the output position proportionally onto the component. For a width of 100 and a
        // component 50 wide, x = 99 reads column 49. The min keeps rounding from stepping past the
        // last sample.
        const int cx = std::min(int(qint64(x) * m_component.w / m_width), int(m_component.w) - 1);
        const int cy = std::min(int(qint64(y) * m_component.h / m_height), int(m_component.h) - 1);
        return m_scale(m_component.data[qint64(cy) * m_component.w + cx]);
    }

private:
    const opj_image_comp_t &m_component;
    SampleScale m_scale;
    int m_width;
    int m_height;
};

int clampByte(double value)
{
    return std::clamp(int(std::lround(value)), 0, 255);
}

QRgb fromYCbCr(int y, int cb, int cr)
{
    // The full-range YCbCr to RGB conversion of JPEG (JFIF), with the chroma centred on 128.
    return qRgb(clampByte(y + 1.402 * (cr - 128)), clampByte(y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128)),
                clampByte(y + 1.772 * (cb - 128)));
}

QRgb fromCmyk(int c, int m, int y, int k)
{
    // Each ink and the black darken the channel multiplicatively: ink 0 with black 0 gives 255,
    // and ink 0 with black 128 gives 127.
    const auto channel = [k](int ink) { return (255 - ink) * (255 - k) / 255; };
    return qRgb(channel(c), channel(m), channel(y));
}

} // namespace

// After a failed header the size is emptied, which decode and bytesToDecode test. A generic error
// is used only when OpenJPEG reported none.
Jpeg2000Decoder::Jpeg2000Decoder(QIODevice &device, PictureFormat format)
    : PictureDecoder(format)
    , m_device(device)
{
    if (!readHeader(format)) {
        m_size = {};
        if (m_error.isEmpty())
            m_error = QStringLiteral("not a JPEG 2000 picture OpenJPEG can read");
    }
}

Jpeg2000Decoder::~Jpeg2000Decoder()
{
    if (m_image)
        opj_image_destroy(m_image);
    if (m_codec)
        opj_destroy_codec(m_codec);
    if (m_stream)
        opj_stream_destroy(m_stream);
}

// Keeps only the first message; later ones usually follow from it.
void Jpeg2000Decoder::onError(const char *message, void *decoder)
{
    auto *self = static_cast<Jpeg2000Decoder *>(decoder);
    if (self->m_error.isEmpty())
        self->m_error = QString::fromUtf8(message).trimmed();
}

bool Jpeg2000Decoder::readHeader(PictureFormat format)
{
    m_stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (!m_stream)
        return false;
    opj_stream_set_user_data(m_stream, &m_device, nullptr);
    // The length tells OpenJPEG where the data ends; it is never negative.
    opj_stream_set_user_data_length(m_stream, OPJ_UINT64(std::max<qint64>(0, m_device.size())));
    opj_stream_set_read_function(m_stream, readFrom);
    opj_stream_set_skip_function(m_stream, skipIn);
    opj_stream_set_seek_function(m_stream, seekIn);

    m_codec = opj_create_decompress(format == PictureFormat::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (!m_codec)
        return false;
    opj_set_error_handler(m_codec, onError, this);
    opj_set_warning_handler(m_codec, ignore, nullptr);
    opj_set_info_handler(m_codec, ignore, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(m_codec, &parameters) || !opj_read_header(m_stream, m_codec, &m_image) || !m_image)
        return false;

    const quint64 width = quint64(m_image->x1) - m_image->x0;
    const quint64 height = quint64(m_image->y1) - m_image->y0;
    // Refuses empty pictures, sizes that do not fit an int, and pictures without components.
    if (m_image->x1 <= m_image->x0 || m_image->y1 <= m_image->y0 || width > quint64(std::numeric_limits<int>::max())
        || height > quint64(std::numeric_limits<int>::max()) || m_image->numcomps == 0 || !m_image->comps)
        return false;
    for (OPJ_UINT32 c = 0; c < m_image->numcomps; ++c) {
        const opj_image_comp_t &component = m_image->comps[c];
        // A precision of 1 to 31 keeps SampleScale's shifts valid, and subsampling factors of zero
        // are refused.
        if (component.prec == 0 || component.prec > 31 || component.dx == 0 || component.dy == 0)
            return false;
    }
    m_size = QSize(int(width), int(height));

    // The levels every component has: a reduction beyond them is refused.
    if (opj_codestream_info_v2_t *info = opj_get_cstr_info(m_codec)) {
        const opj_tile_info_v2_t &tile = info->m_default_tile_info;
        if (tile.tccp_info && info->nbcomps > 0) {
            OPJ_UINT32 levels = tile.tccp_info[0].numresolutions;
            for (OPJ_UINT32 c = 1; c < info->nbcomps; ++c)
                levels = std::min(levels, tile.tccp_info[c].numresolutions);
            m_levels = int(std::clamp<OPJ_UINT32>(levels, 1, 33));
        }
        opj_destroy_cstr_info(&info);
    }
    return true;
}

// For example, with a 4000 × 3000 picture, 900 × 700 wanted and six levels: level 1 is 2000 × 1500
// and level 2 is 1000 × 750, but level 3 is 500 × 375, below the wanted size. The reduction is
// therefore 2. An invalid wanted size means no reduction.
int Jpeg2000Decoder::reductionFor(QSize wanted) const
{
    if (!wanted.isValid() || !m_size.isValid())
        return 0;
    int reduction = 0;
    while (reduction + 1 < m_levels) {
        const QSize next = sizeAt(reduction + 1);
        if (next.width() < wanted.width() || next.height() < wanted.height())
            break;
        ++reduction;
    }
    return reduction;
}

QSize Jpeg2000Decoder::sizeAt(int reduction) const
{
    // Each edge of the image area is reduced and rounded up separately, so an odd offset can
    // change the size by one.
    return {ceilShift(m_image->x1, reduction) - ceilShift(m_image->x0, reduction),
            ceilShift(m_image->y1, reduction) - ceilShift(m_image->y0, reduction)};
}

qint64 Jpeg2000Decoder::bytesToDecode(QSize wanted) const
{
    if (!m_size.isValid())
        return 0;
    const QSize decoded = sizeAt(reductionFor(wanted));
    // OpenJPEG holds 32 bits a sample for each component, in the tile and
    // again in the picture; then the picture as Qt's and the result.
    const qint64 samples = 2 * qint64(m_image->numcomps) * pictureBytes(decoded, 4);
    // The last term is the result at the wanted size, or at the decoded size when no size was
    // asked for.
    return samples + pictureBytes(decoded, 4) + pictureBytes(wanted.isValid() ? wanted : decoded, 4);
}

QImage Jpeg2000Decoder::decode(QSize wanted)
{
    if (!m_size.isValid())
        return {};
    // The resolution factor must be set before opj_decode; a failure at any of the three steps
    // yields a null image.
    if (!opj_set_decoded_resolution_factor(m_codec, OPJ_UINT32(reductionFor(wanted)))
        || !opj_decode(m_codec, m_stream, m_image) || !opj_end_decompress(m_codec, m_stream)) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("OpenJPEG could not decode it");
        return {};
    }
    QImage image = toImage();
    if (image.isNull() && m_error.isEmpty())
        m_error = QStringLiteral("its components are none OpenJPEG's picture can show");
    return image;
}

QImage Jpeg2000Decoder::toImage()
{
    // Every component must have been decoded into a non-empty sample array before any pixel is
    // read.
    const int count = int(m_image->numcomps);
    for (int c = 0; c < count; ++c) {
        if (!m_image->comps[c].data || m_image->comps[c].w == 0 || m_image->comps[c].h == 0)
            return {};
    }
    // The first component sets the output size; components stored smaller are stretched by
    // ComponentReader.
    const int width = int(m_image->comps[0].w);
    const int height = int(m_image->comps[0].h);
    const OPJ_COLOR_SPACE space = m_image->color_space;
    const bool cmyk = space == OPJ_CLRSPC_CMYK && count >= 4;
    const bool colour = count >= 3;
    const bool ycc = colour && (space == OPJ_CLRSPC_SYCC || space == OPJ_CLRSPC_EYCC);
    // An alpha channel: the component that says it is one, or the one after
    // the colours.
    int alpha = -1;
    for (int c = 0; c < count; ++c) {
        if (m_image->comps[c].alpha)
            alpha = c;
    }
    // Without a marked alpha, two components are read as grey plus alpha and four non-CMYK
    // components as RGB plus alpha.
    if (alpha < 0 && !cmyk && (count == 2 || count == 4))
        alpha = count - 1;

    // ARGB32 when there is alpha, RGB32 for three or more colour components, and 8-bit grey
    // otherwise.
    QImage image(width, height, alpha >= 0 ? QImage::Format_ARGB32 : colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    std::vector<ComponentReader> readers;
    for (int c = 0; c < count; ++c)
        readers.emplace_back(m_image->comps[c], width, height);
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Plain grey writes one byte per pixel; every other case writes a 32-bit QRgb.
            if (!colour && alpha < 0) {
                line[x] = uchar(readers[0].at(x, y));
                continue;
            }
            QRgb pixel;
            if (cmyk)
                pixel = fromCmyk(readers[0].at(x, y), readers[1].at(x, y), readers[2].at(x, y), readers[3].at(x, y));
            else if (ycc)
                pixel = fromYCbCr(readers[0].at(x, y), readers[1].at(x, y), readers[2].at(x, y));
            else if (colour)
                pixel = qRgb(readers[0].at(x, y), readers[1].at(x, y), readers[2].at(x, y));
            else
                pixel = qRgb(readers[0].at(x, y), readers[0].at(x, y), readers[0].at(x, y));
            if (alpha >= 0)
                pixel = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), readers[alpha].at(x, y));
            reinterpret_cast<QRgb *>(line)[x] = pixel;
        }
    }
    // The profile is attached only to colour pictures not converted from CMYK; an invalid profile
    // is ignored.
    if (m_image->icc_profile_buf && m_image->icc_profile_len > 0 && colour && !cmyk) {
        const QColorSpace space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char *>(m_image->icc_profile_buf), qsizetype(m_image->icc_profile_len)));
        if (space.isValid())
            image.setColorSpace(space);
    }
    return image;
}
