#pragma once

// Why the component ended a transfer itself, before libcurl had an outcome
// of its own for it.
enum class TransferEnding {
    None,
    Cancelled,
    NothingArrived,  // nothing for the whole time-out
    TooSlow,         // below the low-speed floor for a whole window
    HeadersTooLarge,
    ConflictingLengths, // Content-Length headers that name different lengths
    TooLarge,        // an answer beyond its kind's limit
    WriteFailed,     // the sink refused the body
    NoSpace,         // the disk of the sink's folder has no room for the body
    UnaskedEncoding, // a Content-Encoding the request did not accept
    UnaskedTransferCoding, // a Transfer-Encoding other than chunked
    Undecodable,     // a compressed body that does not decode completely
    ErrorBodyRead,   // an error answer's body read as far as it is wanted: no failure
    SetupFailed,     // libcurl refused an option of the request
};
