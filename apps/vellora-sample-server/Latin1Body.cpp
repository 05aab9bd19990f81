/*
 * Walks the input once, folding each two-byte UTF-8 sequence led by C2 or C3 into its one Latin-1
 * byte and copying every other byte unchanged.
 */
#include "Latin1Body.h"

namespace Latin1Body {

QByteArray fromUtf8(const QByteArray &body)
{
    QByteArray latin1;
    latin1.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const auto lead = static_cast<unsigned char>(body.at(i));
        // At the last byte there is no follower; 0 fails the continuation test, so a trailing C2
        // or C3 is copied as it is.
        const auto next = i + 1 < body.size() ? static_cast<unsigned char>(body.at(i + 1)) : 0;
        // C2 80..C3 BF: U+0080..U+00FF.
        if ((lead == 0xC2 || lead == 0xC3) && (next & 0xC0) == 0x80) {
            // C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            latin1 += char(((lead & 0x03) << 6) | (next & 0x3F));
            ++i;
        } else {
            latin1 += char(lead);
        }
    }
    return latin1;
}

} // namespace Latin1Body
