/*
 * Builds any slice of the body from the absolute offset of each byte alone, so slices can be made
 * in any order.
 */
#include "LargeBody.h"

namespace LargeBody {

QByteArray piece(qint64 offset, qint64 length)
{
    constexpr qint64 lineLength = 64;
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i) {
        const qint64 at = offset + i;
        // Offset 63 gives '\n', offset 64 gives 'b', and the letter wraps back to 'a' after 26
        // lines.
        bytes[i] = at % lineLength == lineLength - 1 ? '\n' : char('a' + (at / lineLength) % 26);
    }
    return bytes;
}

} // namespace LargeBody
