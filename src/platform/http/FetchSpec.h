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
