#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A misbehaviour the server shows for chosen requests, so that clients can be
// tested against slow, broken and hostile answers.
struct Fault
{
    enum class Kind {
        Delay,        // wait `milliseconds`, then answer normally
        EmptyBody,    // 200 with Content-Length 0
        Status,       // `status` with a small HTML error page
        CloseMidBody, // announce the real body's length, send about half, close
        SlowBody,     // headers, then one byte every few milliseconds, forever
        PacedBody,    // headers, then the real body `bytesPerTick` bytes a tick, then the end
        Body,         // 200 with exactly `bytes` as `contentType`
        Redirect,     // 302 to `location`
        Hold,         // park the request until SampleServer::releaseHeld(), then answer normally
        Compressed,   // the real body compressed as `encoding`, spoilt by `flaw`
        Challenge,    // 401 asking for Basic credentials; with credentials, the normal answer
        EarlyHints,   // a "103 Early Hints" answer, then the normal one
        EndlessHints, // "103 Early Hints" answers without end
        EndlessHeaders, // a status line, then header lines without end
        SlowHeaders,  // a status line and header lines without end, one byte every few milliseconds
        HugeHeader,   // the normal answer with one header line of `size` bytes
        LargeHeaders, // the normal answer with header lines of 64 KiB, `size` bytes in all
        LargeBody,    // 200 with a body of `size` bytes made as it is sent
        Reset,        // the connection reset (RST) before any byte of an answer
        ResetMidBody, // announce the real body's length, send about half, reset the connection
        Garbage,      // 200 with `size` bytes of noise, under the normal Content-Type
        InvalidUtf8,  // the normal answer with its text in Latin-1, its Content-Type still naming UTF-8
        Silent,       // no answer at all; the connection stays open until the client leaves
        RedirectLoop, // 302 back to the request's own target
        Padded,       // the normal answer, its body lengthened with spaces to `size` bytes as it is sent
        UnannouncedReset,   // 200 without a length, about half the body, then a reset
        ConflictingLengths, // the normal answer under two Content-Length headers: its own, then half of it
        Raw,          // exactly `bytes` as the whole answer, head included, then the connection closes
    };

    // What spoils a compressed body.
    enum class Flaw {
        None,         // a valid stream, when the request accepts the encoding; else the normal answer
        Unasked,      // a valid stream, whatever the request accepts
        Cut,          // the first half of the stream, announced with that honest length
        CloseMidBody, // the whole stream's length announced, about half sent, then closed
        TrailingJunk, // a valid stream followed by bytes that belong to none
        BadChecksum,  // the stream's checksum of the data does not match
        Bomb,         // a valid stream that inflates to 1 GiB of zeros, whatever the body
    };

    Kind kind = Kind::Delay;
    int milliseconds = 0;
    int status = 0;
    QByteArray bytes{};
    QByteArray contentType{};
    QString location{};
    int bytesPerTick = 0;
    QByteArray encoding{}; // "gzip" or "deflate"
    Flaw flaw = Flaw::None;
    qint64 size = 0;
    // How many more requests the fault applies to; after that the normal answer
    // returns. Negative: every request.
    int remaining = -1;

    static Fault delay(int milliseconds) { return {.kind = Kind::Delay, .milliseconds = milliseconds}; }
    static Fault emptyBody() { return {.kind = Kind::EmptyBody}; }
    static Fault httpStatus(int status) { return {.kind = Kind::Status, .status = status}; }
    static Fault closeMidBody() { return {.kind = Kind::CloseMidBody}; }
    static Fault slowBody() { return {.kind = Kind::SlowBody}; }
    static Fault pacedBody(int bytesPerTick) { return {.kind = Kind::PacedBody, .bytesPerTick = bytesPerTick}; }
    static Fault body(const QByteArray &bytes, const QByteArray &contentType = "text/html; charset=utf-8")
    {
        return {.kind = Kind::Body, .bytes = bytes, .contentType = contentType};
    }
    static Fault redirect(const QString &location) { return {.kind = Kind::Redirect, .location = location}; }
    // For tests that must act while a request is known to be under way; not
    // on the command line, which has no way to release it.
    static Fault hold() { return {.kind = Kind::Hold}; }
    static Fault compressed(const QByteArray &encoding, Flaw flaw = Flaw::None)
    {
        return {.kind = Kind::Compressed, .encoding = encoding, .flaw = flaw};
    }
    static Fault challenge() { return {.kind = Kind::Challenge}; }
    static Fault earlyHints() { return {.kind = Kind::EarlyHints}; }
    static Fault endlessHints() { return {.kind = Kind::EndlessHints}; }
    static Fault endlessHeaders() { return {.kind = Kind::EndlessHeaders}; }
    static Fault slowHeaders() { return {.kind = Kind::SlowHeaders}; }
    static Fault hugeHeader(qint64 bytes) { return {.kind = Kind::HugeHeader, .size = bytes}; }
    static Fault largeHeaders(qint64 bytes) { return {.kind = Kind::LargeHeaders, .size = bytes}; }
    static Fault largeBody(qint64 bytes) { return {.kind = Kind::LargeBody, .size = bytes}; }
    static Fault reset() { return {.kind = Kind::Reset}; }
    static Fault resetMidBody() { return {.kind = Kind::ResetMidBody}; }
    static Fault garbage(qint64 bytes) { return {.kind = Kind::Garbage, .size = bytes}; }
    static Fault invalidUtf8() { return {.kind = Kind::InvalidUtf8}; }
    static Fault silent() { return {.kind = Kind::Silent}; }
    static Fault redirectLoop() { return {.kind = Kind::RedirectLoop}; }
    static Fault padded(qint64 bytes) { return {.kind = Kind::Padded, .size = bytes}; }
    static Fault unannouncedReset() { return {.kind = Kind::UnannouncedReset}; }
    static Fault conflictingLengths() { return {.kind = Kind::ConflictingLengths}; }
    static Fault raw(const QByteArray &bytes) { return {.kind = Kind::Raw, .bytes = bytes}; }

    // The same fault for the next `count` requests only.
    Fault times(int count) const;

    // Reads "KIND[:ARG]" as the command line gives it; the kinds are those
    // commandLineKinds() lists.
    static std::optional<Fault> fromText(const QString &text);
    // Every kind the command line knows, as its help shows them: "delay:MS, empty, ...".
    static QString commandLineKinds();
};

// "TARGET=KIND[:ARG]" of the command line. The target may itself hold "=" (queries),
// so the split is at the last "=" after which a valid fault follows.
std::optional<std::pair<QString, Fault>> parseFaultOption(const QString &option);
