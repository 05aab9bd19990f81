#pragma once

#include "platform/http/HttpLimits.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

enum class AnswerKind { Text, Bytes };

// One request as its caller asks for it: the address, the kind of answer,
// and what it does to the component's time-out, which stays in force from
// one request to the next. A request that sets no time-out of its own is
// made with the one in force, and one that names a time-out for afterwards
// leaves that in force whatever its outcome. The fetch and the plan of what
// is fetched ahead work out a request's time-out with the same two
// functions, so they cannot disagree.
struct HttpRequest
{
    QString address;
    AnswerKind kind = AnswerKind::Text;
    std::optional<int> timeoutUnits = {};      // none: the one in force
    std::optional<int> timeoutAfterwards = {}; // none: its own stays in force
    // The server whose scheme, host and port the address must keep (see
    // ServerAddress::onServer); empty: any. An address joined from a path
    // the server sent is held to it, and the fetch of one that leaves it
    // fails at once (InetInvalidUrl) without a request.
    QString server = {};

    // Whether its address leaves its server: its fetch would fail at once.
    bool leavesItsServer() const;
    // The time-out it is made with, `inForce` being the component's before it.
    int timeoutWith(int inForce) const { return timeoutUnits.value_or(inForce); }
    // The component's time-out once it has ended.
    int timeoutLeft(int inForce) const { return timeoutAfterwards.value_or(timeoutWith(inForce)); }
};

// Everything that decides how a transfer is made, and so what its answer
// is. An answer fetched ahead stands in for a fetch only when both were
// made alike (madeAlike).
struct FetchSpec
{
    QUrl url;
    AnswerKind kind = AnswerKind::Text;
    int timeoutUnits = 0; // the time-out in time units; 0: none
    std::chrono::milliseconds timeUnit{1000};
    qint64 textLimit = 0;          // text answers: the most the body may hold
    QByteArray trustedAuthorities; // PEM; empty: the system's
    qint64 byteLimit = 0;          // byte answers: the most the body may hold
    int lowSpeedWindowUnits = HttpLimits::LowSpeedWindowUnits;

    std::chrono::milliseconds timeout() const { return timeoutUnits * timeUnit; }
    std::chrono::milliseconds lowSpeedWindow() const { return lowSpeedWindowUnits * timeUnit; }
    // The most the body may hold, whatever its kind.
    qint64 limit() const { return kind == AnswerKind::Text ? textLimit : byteLimit; }
    // Made as `other` is, the address aside.
    bool madeAlike(const FetchSpec &other) const
    {
        return kind == other.kind && timeoutUnits == other.timeoutUnits && timeUnit == other.timeUnit
            && textLimit == other.textLimit && trustedAuthorities == other.trustedAuthorities
            && byteLimit == other.byteLimit && lowSpeedWindowUnits == other.lowSpeedWindowUnits;
    }
};

// The HTTP component's settings: they stay in force from one request to
// the next, and every transfer, fetched ahead or not, is made with them.
struct FetchSettings
{
    int requestTimeout = 60;
    std::chrono::milliseconds timeUnit{1000};
    qint64 textLimit = HttpLimits::DefaultTextAnswerLimit;
    QByteArray trustedAuthorities;
    qint64 byteLimit = HttpLimits::DefaultByteAnswerLimit;
    int lowSpeedWindowUnits = HttpLimits::LowSpeedWindowUnits;

    // How a fetch of `url` is made with these settings and `timeoutUnits`
    // (each kind of answer has its own limit only).
    FetchSpec specFor(const QUrl &url, AnswerKind kind, int timeoutUnits) const
    {
        const bool text = kind == AnswerKind::Text;
        return {url, kind, timeoutUnits, timeUnit, text ? textLimit : 0, trustedAuthorities, text ? 0 : byteLimit,
                lowSpeedWindowUnits};
    }
};

// The address as a URL the component fetches: http or https with a host.
// Empty when it would refuse it.
QUrl fetchableUrl(const QString &address);
