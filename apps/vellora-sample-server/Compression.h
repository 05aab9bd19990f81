#pragma once

#include <QByteArray>

// Bodies in the Content-Encodings "gzip" (RFC 1952) and "deflate" (the zlib
// format of RFC 1950, which is what HTTP means by it).
namespace Compression {

QByteArray compress(const QByteArray &data, const QByteArray &encoding);

// A stream of about 1 KiB per MiB that inflates to `mebibytes` MiB of zero
// bytes, made without compressing them: one compressed MiB, ended so that it
// refers to nothing before it, repeated.
QByteArray zeroBomb(const QByteArray &encoding, int mebibytes);

} // namespace Compression
