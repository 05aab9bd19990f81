#include "platform/http/ContentDecoder.h"

#include "platform/http/GrowingBuffer.h"

#include <zlib.h>

#include <utility>

namespace {

// Inflated in steps of this size, so the limit is checked before the output grows much past it.
constexpr uInt kStep = 64 * 1024;

bool startsGzipMember(QByteArrayView bytes)
{
    return quint8(bytes[0]) == 0x1f && quint8(bytes[1]) == 0x8b;
}

// RFC 1950: deflate with a window of at most 32 KiB, and a header check.
bool startsZlibStream(QByteArrayView bytes)
{
    const unsigned first = quint8(bytes[0]);
    const unsigned second = quint8(bytes[1]);
    return (first & 0x0f) == Z_DEFLATED && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
}

} // namespace

struct ContentDecoder::Stream
{
    z_stream z = {};

    explicit Stream(int windowBits) { inflateInit2(&z, windowBits); }
    ~Stream() { inflateEnd(&z); }
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;
};

std::optional<ContentDecoder::Coding> ContentDecoder::codingOf(const QByteArray &contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed().toLower();
    if (coding == "gzip" || coding == "x-gzip")
        return Coding::Gzip;
    if (coding == "deflate")
        return Coding::Deflate;
    return std::nullopt;
}

bool ContentDecoder::isIdentity(const QByteArray &contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed().toLower();
    return coding.isEmpty() || coding == "identity";
}

ContentDecoder::ContentDecoder(Coding coding)
    : m_coding(coding)
{
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::fail(const QString &why)
{
    m_failed = true;
    if (m_failure.isEmpty())
        m_failure = why;
    return false;
}

bool ContentDecoder::settleStart()
{
    if (m_ended) {
        // Only another gzip member may follow the end of one.
        if (m_coding != Coding::Gzip || !startsGzipMember(m_pending))
            return fail(QStringLiteral("data follows the end of the compressed stream"));
        inflateReset(&m_stream->z);
        m_ended = false;
    } else if (m_coding == Coding::Gzip) {
        m_stream = std::make_unique<Stream>(MAX_WBITS + 16);
    } else {
        m_stream = std::make_unique<Stream>(startsZlibStream(m_pending) ? MAX_WBITS : -MAX_WBITS);
    }
    return true;
}

bool ContentDecoder::feed(QByteArrayView input, QByteArray &output, qint64 limit)
{
    if (m_failed)
        return false;
    if (!input.isEmpty())
        m_anyInput = true;
    while (!input.isEmpty()) {
        if (!m_stream || m_ended) {
            // Two bytes settle what comes: the kind of a deflate stream, or
            // whether the bytes after a gzip member begin another one.
            const qsizetype taken = qMin(2 - m_pending.size(), input.size());
            m_pending.append(input.first(taken));
            input = input.sliced(taken);
            if (m_pending.size() < 2)
                return true;
            if (!settleStart())
                return false;
            const QByteArray start = std::exchange(m_pending, {});
            const qsizetype used = inflateSome(start, output, limit);
            if (used < 0)
                return false;
            m_pending = start.sliced(used); // a stream that ended within them leaves the rest
            continue;
        }
        const qsizetype used = inflateSome(input, output, limit);
        if (used < 0)
            return false;
        input = input.sliced(used);
    }
    return true;
}

qsizetype ContentDecoder::inflateSome(QByteArrayView input, QByteArray &output, qint64 limit)
{
    z_stream &z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
    z.avail_in = uInt(input.size());
    char buffer[kStep];
    while (z.avail_in > 0 && !m_ended) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = kStep;
        const uInt availableBefore = z.avail_in;
        const int status = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(kStep - z.avail_out);
        if (output.size() + produced > limit) {
            m_overLimit = true;
            fail(QStringLiteral("it inflates beyond the limit"));
            return -1;
        }
        appendGrowing(output, QByteArrayView(buffer, produced), limit);
        if (status == Z_STREAM_END) {
            m_ended = true;
        } else if (status == Z_BUF_ERROR && produced == 0 && z.avail_in == availableBefore) {
            // No progress with room on both sides: zlib says it never comes
            // to that, and the bytes left would be offered again for ever.
            fail(QStringLiteral("the compressed data does not go on"));
            return -1;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            const QString detail = z.msg ? QString::fromLatin1(z.msg) : QString::number(status);
            fail(QStringLiteral("the compressed data is corrupt (%1)").arg(detail));
            return -1;
        }
    }
    return input.size() - qsizetype(z.avail_in);
}

bool ContentDecoder::finish()
{
    if (m_failed)
        return false;
    if (!m_anyInput)
        return true; // an empty body holds no stream at all
    if (!m_pending.isEmpty() && m_ended)
        return fail(QStringLiteral("data follows the end of the compressed stream"));
    if (!m_ended)
        return fail(QStringLiteral("the compressed data ends early"));
    return true;
}
