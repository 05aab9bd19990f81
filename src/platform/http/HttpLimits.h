#pragma once

#include <QtGlobal>

// Every limit of the HTTP component, named once. Reaching one fails the
// request with a message that names it (TransferFailure).
namespace HttpLimits {

// The low-speed rule, curl's convention: once its answer has begun to
// arrive, a request that brings less than LowSpeedBytesPerUnit a time unit on
// average over the last LowSpeedWindowUnits units ends (1 KiB a second over
// 30 seconds in the program; a test's shorter unit shortens the window and
// raises the floor alike). The window is judged every tenth of it, so an
// answer that falls below the floor ends at most 33 units after the last
// window that brought enough; one that goes silent ends as well, or
// earlier at its time-out.
inline constexpr qint64 LowSpeedBytesPerUnit = 1024;
inline constexpr int LowSpeedWindowUnits = 30;
inline constexpr int LowSpeedTicks = 10;

// Text answers are held in memory: beyond this they fail.
inline constexpr qint64 DefaultTextAnswerLimit = 32 * 1024 * 1024;

// Byte answers go to a file: beyond this they fail (before a byte is written
// when the answer announces its length). Archival masters run to a few GiB
// (a 600 ppi colour scan of an A0 sheet, uncompressed, is about 1.6 GiB; a
// 16-bit one 3.1 GiB); four times that leaves room for the largest a
// collection holds, and still stops a server that would send without end
// long before most disks fill. A setting (LargestObjectMiB) changes it.
inline constexpr qint64 DefaultByteAnswerLimit = 16LL * 1024 * 1024 * 1024;

// An answer with an HTTP error status: the most of its body that is read.
// A byte answer throws it away; a text answer keeps this much of its page.
// The rest is not read: the connection closes instead.
inline constexpr qint64 ErrorBodyLimit = 64 * 1024;

// libcurl's receive buffer: the most of an answer that waits in memory
// between the network and where the answer goes. Byte answers are written
// to their sink a buffer at a time, so an answer of any size costs about
// this much memory on its way.
inline constexpr qint64 ReadBufferSize = 64 * 1024;

// What an answer's headers may hold: in all (interim answers' included),
// in lines of one answer, in one line. libcurl refuses a line beyond 100 KiB
// itself (and headers beyond 300 KiB in all); the component holds the
// headers to the stricter total and to the count, which libcurl does not
// bound, and names all three when one is reached.
inline constexpr qint64 HeaderLimit = 256 * 1024;
inline constexpr int HeaderCountLimit = 100;
inline constexpr qint64 HeaderLineLimit = 100 * 1024;

// Redirects followed for one request before it fails.
inline constexpr long MostRedirects = 50;

// Connections to one server at once: the usual figure of a browser, and
// the most libcurl opens to one.
inline constexpr int DefaultConnections = 6;
inline constexpr int MostConnections = 6;

// A request still under way after this many times the median time of the
// last answers (and after the floor) shows a connection far slower than the
// others: it is closed when that request ends, and the next request opens a
// fresh one, so that requests fetched ahead are not queued behind it. The
// median is of the last answers only, and needs a few of them.
inline constexpr qint64 SlowConnectionFactor = 8;
inline constexpr qint64 SlowConnectionFloorMs = 50;
inline constexpr int SlowConnectionSample = 16;
inline constexpr int SlowConnectionLeastSample = 4;

// A request fetched ahead that a fetch waits for, still without a byte of
// its answer past that bound (computed from one answer on: the first
// request ahead is often the one after the first fetch) while a request
// started after it was answered, or while nothing else is under way, may
// have been swallowed by its connection: the fetch asks again beside it.
// Not before a floor of its own, above the slow connection's: an answer of
// a fast server held up a moment (a pause of the server, a busy machine)
// is not worth a second request, which the server may well answer too.
inline constexpr int SwallowedLeastSample = 1;
inline constexpr qint64 SwallowedFloorMs = 250;

// How many favourites (after Finish, objects) past the caller's answers are
// fetched ahead.
inline constexpr qint32 DefaultWindow = 16;

// The text a request fetched ahead holds in memory before it moves it to
// its file.
inline constexpr qsizetype HeldAheadText = 64 * 1024;

// What a copy from a file of an answer fetched ahead to its caller's sink
// holds at a time.
inline constexpr qint64 CopyBuffer = 1024 * 1024;

} // namespace HttpLimits
