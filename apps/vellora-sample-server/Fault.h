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
    };

    Kind kind = Kind::Delay;
    int milliseconds = 0;
    int status = 0;
    QByteArray bytes;
    QByteArray contentType;
    QString location;
    int bytesPerTick = 0;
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

    // The same fault for the next `count` requests only.
    Fault times(int count) const;

    // Reads "KIND[:ARG]" as the command line gives it: delay:MS, empty, status:CODE,
    // close-mid-body, slow-body, paced:BYTES_PER_TICK, redirect:LOCATION, body:TEXT.
    static std::optional<Fault> fromText(const QString &text);
};

// "TARGET=KIND[:ARG]" of the command line. The target may itself hold "=" (queries),
// so the split is at the last "=" after which a valid fault follows.
std::optional<std::pair<QString, Fault>> parseFaultOption(const QString &option);
