#include "Garbage.h"

#include <cstdint>

namespace Garbage {

QByteArray bytes(qint64 length)
{
    // xorshift32 from a fixed seed: noise that repeats from run to run.
    std::uint32_t state = 0x9E3779B9u;
    QByteArray noise(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        noise[i] = char(state >> 24);
    }
    return noise;
}

} // namespace Garbage
