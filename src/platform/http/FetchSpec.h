#pragma once

#include "platform/http/HttpLimits.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>

enum class AnswerKind { Text, Bytes };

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

    std::chrono::milliseconds timeout() const { return timeoutUnits * timeUnit; }
    // Made as `other` is, the address aside.
    bool madeAlike(const FetchSpec &other) const
    {
        return kind == other.kind && timeoutUnits == other.timeoutUnits && timeUnit == other.timeUnit
            && textLimit == other.textLimit && trustedAuthorities == other.trustedAuthorities;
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

    // How a fetch of `url` is made with these settings and `timeoutUnits`
    // (a byte answer has no text limit).
    FetchSpec specFor(const QUrl &url, AnswerKind kind, int timeoutUnits) const
    {
        return {url, kind, timeoutUnits, timeUnit, kind == AnswerKind::Text ? textLimit : 0, trustedAuthorities};
    }
};

// The address as a URL the component fetches: http or https with a host.
// Empty when it would refuse it.
QUrl fetchableUrl(const QString &address);
