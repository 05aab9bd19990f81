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
        HugeHeader,   // the normal answer with one header line of `size` bytes
        LargeHeaders, // the normal answer with header lines of 64 KiB, `size` bytes in all
        LargeBody,    // 200 with a body of `size` bytes made as it is sent
        Reset,        // the connection reset (RST) before any byte of an answer
        ResetMidBody, // announce the real body's length, send about half, reset the connection
        Garbage,      // 200 with `size` bytes of noise, under the normal Content-Type
        InvalidUtf8,  // the normal answer with its text in Latin-1, its Content-Type still naming UTF-8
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
    QByteArray bytes;
    QByteArray contentType;
    QString location;
    int bytesPerTick = 0;
    QByteArray encoding; // "gzip" or "deflate"
    Flaw flaw = Flaw::None;
    qint64 size = 0;
    // How many more requests the fault applies to; after that the normal answer
    // returns. Negative: every request.
    int remaining = -1;

    static Fault delay(int milliseconds);
    static Fault emptyBody();
    static Fault httpStatus(int status);
    static Fault closeMidBody();
    static Fault slowBody();
    static Fault pacedBody(int bytesPerTick);
    static Fault body(const QByteArray &bytes, const QByteArray &contentType = "text/html; charset=utf-8");
    static Fault redirect(const QString &location);
    // For tests that must act while a request is known to be under way; not
    // on the command line, which has no way to release it.
    static Fault hold();
    static Fault compressed(const QByteArray &encoding, Flaw flaw = Flaw::None);
    static Fault challenge();
    static Fault earlyHints();
    static Fault endlessHints();
    static Fault endlessHeaders();
    static Fault hugeHeader(qint64 bytes);
    static Fault largeHeaders(qint64 bytes);
    static Fault largeBody(qint64 bytes);
    static Fault reset();
    static Fault resetMidBody();
    static Fault garbage(qint64 bytes);
    static Fault invalidUtf8();

    // The same fault for the next `count` requests only.
    Fault times(int count) const;

    // Reads "KIND[:ARG]" as the command line gives it: delay:MS, empty, status:CODE,
    // close-mid-body, slow-body, paced:BYTES_PER_TICK, redirect:LOCATION, body:TEXT,
    // gzip[:FLAW], deflate[:FLAW] (FLAW: unasked, cut, close-mid-body, junk, bad-checksum,
    // bomb), challenge, early-hints, endless-hints, endless-headers, huge-header:BYTES, large-headers:BYTES,
    // large-body:BYTES, reset, reset-mid-body, garbage:BYTES, invalid-utf8.
    static std::optional<Fault> fromText(const QString &text);
};

// "TARGET=KIND[:ARG]" of the command line. The target may itself hold "=" (queries),
// so the split is at the last "=" after which a valid fault follows.
std::optional<std::pair<QString, Fault>> parseFaultOption(const QString &option);
