#pragma once

#include <QtGlobal>

// The limits of making the deck's pictures. A picture is untrusted input:
// its header may claim any size, so what decoding it takes is reckoned from
// the header before a byte of it is decoded.
namespace PictureLimits {

// What the pictures being decoded at once may hold in memory together. A
// master of 100 megapixels (10,000 × 10,000) in 8 bits a channel fits it;
// formats that decode at a reduced size (JPEG, JPEG 2000) count only that.
constexpr qint64 MemoryBudgetBytes = qint64(1) << 30; // 1 GiB
// A picture whose decoding alone would need more than this is not made: its
// slide says it is too large. Half the budget, so that two large pictures
// still go side by side: 128 megapixels at 8 bits a channel, 64 at 16.
constexpr qint64 OnePictureBytes = MemoryBudgetBytes / 2;
// Pictures made at once, at most (fewer on a machine with fewer cores).
constexpr int ParallelPictures = 4;

// JPEG's quality for a photograph: no artefacts at the size it is shown.
constexpr int JpegQuality = 88;
// A picture of at most this many colours (line art, a map, a diagram) is
// kept as PNG, which keeps its edges sharp and is smaller than a JPEG.
constexpr int FewColours = 256;

} // namespace PictureLimits
