#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Appends to a buffer that grows up to a limit. Its capacity doubles through
// reserve(), which Qt grows in place (realloc) where append() allocates anew
// and copies: for a buffer of tens of MiB that copy would double its memory
// for a moment.
inline void appendGrowing(QByteArray &buffer, QByteArrayView bytes, qint64 limit)
{
    const qint64 needed = qint64(buffer.size()) + bytes.size();
    if (needed > buffer.capacity())
        buffer.reserve(qsizetype(qMax(needed, qMin(2 * qint64(buffer.capacity()), limit + 1))));
    buffer.append(bytes);
}
