#pragma once

// Why the component ended a transfer itself, before libcurl had an outcome
// of its own for it.
enum class TransferEnding {
    None,
    Cancelled,
    NothingArrived,  // a whole stretch of the time-out without a byte
    TooSlow,         // some bytes in a stretch, but fewer than the least
    HeadersTooLarge,
    ConflictingLengths, // Content-Length headers that name different lengths
    TooLarge,        // a text answer beyond its limit
    WriteFailed,     // the sink refused the body
    UnaskedEncoding, // a Content-Encoding the request did not accept
    Undecodable,     // a compressed body that does not decode completely
};
