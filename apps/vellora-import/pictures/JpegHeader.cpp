#include "JpegHeader.h"

namespace {

bool isFrameHeader(uchar marker)
{
    // SOF0 … SOF15, but DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace

int jpegComponentCount(QByteArrayView head)
{
    const auto byteAt = [&head](qsizetype at) { return uchar(head.at(at)); };
    qsizetype at = 2; // after SOI
    while (at + 4 <= head.size()) {
        if (byteAt(at) != 0xFF)
            return 0;
        const uchar marker = byteAt(at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const int length = (byteAt(at + 2) << 8) | byteAt(at + 3);
        if (isFrameHeader(marker)) {
            // Length, precision, height and width come before the count.
            return at + 9 < head.size() ? byteAt(at + 9) : 0;
        }
        if (marker == 0xDA || length < 2) // the scan begins: no frame header came before it
            return 0;
        at += 2 + length;
    }
    return 0;
}
