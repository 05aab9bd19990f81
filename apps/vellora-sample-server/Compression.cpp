/*
 * Produces gzip or zlib-format bodies for the sample server. zlib makes raw deflate data, and
 * wrapped() adds the header and checksum trailer by hand; any encoding other than gzip or x-gzip
 * gets the zlib format. compress() deflates real data in one pass. zeroBomb() repeats one flushed
 * block of a mebibyte of zeros and combines the per-block checksums, so only one mebibyte of the
 * inflated data is ever held in memory.
 */
#include "Compression.h"

#include <zlib.h>

namespace {

constexpr int kMebibyte = 1024 * 1024;

bool isGzip(const QByteArray &encoding)
{
    return encoding == "gzip" || encoding == "x-gzip";
}

// Raw deflate of `input`, ended with `flush`, appended to `out`.
void deflateInto(z_stream &stream, const QByteArray &input, int flush, QByteArray &out)
{
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    stream.avail_in = uInt(input.size());
    char buffer[16384];
    // Loops while deflate fills the whole 16 KiB buffer, since more output may still be pending; a
    // partly filled buffer means this flush is done.
    do {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        deflate(&stream, flush);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
}

void appendLittleEndian32(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

void appendBigEndian32(QByteArray &out, quint32 value)
{
    for (int i = 3; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// The wrapper around raw deflate data of `size` bytes whose checksums are given.
QByteArray wrapped(const QByteArray &encoding, const QByteArray &deflated, quint32 crc, quint32 adler, qint64 size)
{
    QByteArray out;
    if (isGzip(encoding)) {
        // Magic, deflate, no flags, no time, no extra flags, unknown system.
        out.append("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
        out += deflated;
        appendLittleEndian32(out, crc);
        // The gzip length field keeps the size modulo 2^32: a 1024 MiB bomb gives 0x40000000,
        // while 4096 MiB would wrap to 0.
        appendLittleEndian32(out, quint32(size & 0xffffffff));
    } else {
        out.append("\x78\x9c", 2); // deflate, 32 KiB window, default level
        out += deflated;
        appendBigEndian32(out, adler);
    }
    return out;
}

} // namespace

namespace Compression {

QByteArray compress(const QByteArray &data, const QByteArray &encoding)
{
    z_stream stream = {};
    // Negative window bits give raw deflate without a wrapper, so wrapped() can add the right one
    // for either encoding.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray deflated;
    deflateInto(stream, data, Z_FINISH, deflated);
    deflateEnd(&stream);
    const auto *bytes = reinterpret_cast<const Bytef *>(data.constData());
    return wrapped(encoding, deflated, quint32(crc32(0, bytes, uInt(data.size()))),
                   quint32(adler32(1, bytes, uInt(data.size()))), data.size());
}

QByteArray zeroBomb(const QByteArray &encoding, int mebibytes)
{
    const QByteArray zeros(kMebibyte, '\0');
    z_stream stream = {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray block;
    deflateInto(stream, zeros, Z_FULL_FLUSH, block); // refers to nothing before it
    QByteArray end;
    // Only this final empty block, written with Z_FINISH, ends the stream; it is appended once,
    // after all the copies of the block.
    deflateInto(stream, {}, Z_FINISH, end);
    deflateEnd(&stream);

    QByteArray deflated;
    deflated.reserve(block.size() * mebibytes + end.size());
    for (int i = 0; i < mebibytes; ++i)
        deflated += block;
    deflated += end;

    const auto *bytes = reinterpret_cast<const Bytef *>(zeros.constData());
    const uLong blockCrc = crc32(0, bytes, kMebibyte);
    const uLong blockAdler = adler32(1, bytes, kMebibyte);
    // crc32 and adler32 with a null buffer return their start values, 0 and 1; each loop step
    // extends both by one more mebibyte of zeros.
    uLong crc = crc32(0, nullptr, 0);
    uLong adler = adler32(0, nullptr, 0);
    for (int i = 0; i < mebibytes; ++i) {
        crc = crc32_combine(crc, blockCrc, kMebibyte);
        adler = adler32_combine(adler, blockAdler, kMebibyte);
    }
    return wrapped(encoding, deflated, quint32(crc), quint32(adler), qint64(mebibytes) * kMebibyte);
}

} // namespace Compression
