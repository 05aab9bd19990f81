/*
 * Turns a finished, failed Transfer into one raised error: a numbered ErrorNumber::Inet* error
 * with a description naming the host, or RequestCancelled for a cancelled one.
 * raiseTransferFailure checks the component's own ending first through raiseEnding. Only after
 * that does it look at libcurl's outcome, in a fixed order: a refused connection, a lost
 * connection, a refused redirect, a few specific CURLcodes, and last a generic failure with
 * libcurl's text. The small helpers format sizes, seconds and the host so the messages name the
 * limits that were broken.
 */
#include "platform/http/TransferFailure.h"

#include "platform/DiskSpace.h"
#include "platform/ErrorRaising.h"
#include "platform/http/HttpLimits.h"
#include "platform/http/RequestCancelled.h"
#include "platform/http/Transfer.h"

namespace {

// Strips every trailing full stop, since callers append their own sentence; "Disk full." and "Disk
// full.." both become "Disk full".
QString withoutFullStop(QString text)
{
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// "1 KiB", "32 MiB", "16 GiB", "1000 bytes".
QString sizeText(qint64 bytes)
{
    constexpr qint64 kib = 1024;
    // Picks the largest unit that divides the size exactly. For example, 33554432 gives "32 MiB",
    // and 1536 is not a whole KiB so it gives "1536 bytes". Zero and negative sizes fall through
    // to "N bytes".
    if (bytes > 0 && bytes % (kib * kib * kib) == 0)
        return QStringLiteral("%1 GiB").arg(bytes / (kib * kib * kib));
    if (bytes > 0 && bytes % (kib * kib) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (kib * kib));
    if (bytes > 0 && bytes % kib == 0)
        return QStringLiteral("%1 KiB").arg(bytes / kib);
    return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
}

// The time limit in the units of the program, where a unit is one second.
QString secondsText(int units)
{
    return units == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(units);
}

QString hostOf(const QUrl &url)
{
    // QUrl::port() is -1 when the address names no port, so the port is shown only when given
    // explicitly, as in "host:8080".
    return url.port() > 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
}

[[noreturn]] void raiseHeadersTooLarge(const QString &host)
{
    raiseError(ErrorNumber::InetTooLarge, QStringLiteral("The headers of the answer from %1 are too large "
                                                         "(more than %2, %3 lines or %4 in a line)")
                                              .arg(host, sizeText(HttpLimits::HeaderLimit))
                                              .arg(HttpLimits::HeaderCountLimit)
                                              .arg(sizeText(HttpLimits::HeaderLineLimit)));
}

// An ending of the component's own.
void raiseEnding(const Transfer &transfer, const QString &host)
{
    const FetchSpec &spec = transfer.spec();
    const QString timeout = secondsText(spec.timeoutUnits);
    // Each case but None and ErrorBodyRead leaves by raising or throwing, so no case reaches the
    // next. Those two return, letting raiseTransferFailure go on to libcurl's outcome.
    switch (transfer.ending()) {
    case TransferEnding::None:
    case TransferEnding::ErrorBodyRead:
        return;
    case TransferEnding::Cancelled:
        // A plain exception rather than raiseError, so the handlers that show numbered failures
        // never catch a cancel.
        throw RequestCancelled(QStringLiteral("The request to %1 was cancelled").arg(host));
    case TransferEnding::NothingArrived:
        raiseError(ErrorNumber::InetTimeout,
                   QStringLiteral("The request to %1 timed out: nothing arrived for %2").arg(host, timeout));
    case TransferEnding::TooSlow:
        raiseError(ErrorNumber::InetTimeout,
                   QStringLiteral("The request to %1 timed out: less than %2 a second arrived for %3")
                       .arg(host, sizeText(HttpLimits::LowSpeedBytesPerUnit), secondsText(spec.lowSpeedWindowUnits)));
    case TransferEnding::HeadersTooLarge:
        raiseHeadersTooLarge(host);
    case TransferEnding::ConflictingLengths:
        raiseError(ErrorNumber::InetNetworkError,
                   QStringLiteral("The answer from %1 announces conflicting lengths").arg(host));
    case TransferEnding::TooLarge:
        raiseError(ErrorNumber::InetTooLarge,
                   QStringLiteral("The answer from %1 is larger than %2").arg(host, sizeText(spec.limit())));
    case TransferEnding::WriteFailed:
        raiseError(ErrorNumber::InetWriteFailed, QStringLiteral("The answer from %1 could not be written: %2")
                                                     .arg(host, withoutFullStop(transfer.body().writeError())));
    case TransferEnding::NoSpace: {
        const AnswerBody &body = transfer.body();
        raiseError(ErrorNumber::InetWriteFailed,
                   DiskSpace::noRoomMessage(QStringLiteral("the answer from %1").arg(host), body.spaceFolder(),
                                            body.spaceNeeded(), body.spaceFree(), body.spaceUsedAlready() > 0));
    }
    case TransferEnding::UnaskedTransferCoding:
        raiseError(ErrorNumber::InetNetworkError,
                   QStringLiteral("The answer from %1 is in a transfer coding that was not asked for").arg(host));
    case TransferEnding::SetupFailed:
        raiseError(ErrorNumber::InetNetworkError,
                   QStringLiteral("The request to %1 could not be made: %2").arg(host, transfer.setupFailure()));
    case TransferEnding::UnaskedEncoding: {
        // Only the first 40 bytes of the encoding are quoted, since its value may be as long as
        // the headers.
        constexpr qsizetype shown = 40; // of a value that may be as long as the headers
        const QByteArray encoding = transfer.body().contentEncoding();
        raiseError(ErrorNumber::InetNetworkError,
                   QStringLiteral("The answer from %1 is in an encoding that was not asked for (%2)")
                       .arg(host, QString::fromLatin1(encoding.left(shown))));
    }
    case TransferEnding::Undecodable:
        raiseError(ErrorNumber::InetNetworkError, QStringLiteral("The answer from %1 could not be decoded: %2")
                                                      .arg(host, transfer.body().decodeFailure()));
    }
}

} // namespace

void raiseTransferFailure(const Transfer &transfer)
{
    const QUrl &url = transfer.spec().url;
    const QString host = hostOf(url);
    // The component's own ending is judged before libcurl's result. When a callback refused data,
    // libcurl reports only a write error, and the ending holds the real reason.
    raiseEnding(transfer, host);

    // A refusal is told apart from other connect failures by the socket's ECONNREFUSED, as
    // Transfer::connectionRefused checks.
    if (transfer.connectionRefused())
        raiseError(ErrorNumber::InetCannotConnect,
                   QStringLiteral("Could not connect to %1: the connection was refused").arg(host));
    if (transfer.connectionLost())
        raiseError(ErrorNumber::InetConnectionLost,
                   QStringLiteral("The connection to %1 was closed before the answer was complete").arg(host));
    // Any user info in the redirect target is removed before it is shown.
    if (const QString target = transfer.refusedRedirect(); !target.isEmpty())
        raiseError(ErrorNumber::InetNetworkError,
                   QStringLiteral("The request to %1 failed: its redirect to %2 is not followed")
                       .arg(host, QUrl(target).toString(QUrl::RemoveUserInfo)));
    switch (transfer.result()) {
    case CURLE_COULDNT_RESOLVE_HOST:
        // Names the bare host, without the port, since the lookup failed on the name alone.
        raiseError(ErrorNumber::InetHostNotFound, QStringLiteral("The server %1 could not be found").arg(url.host()));
    // Before the headers ended, this result is read as libcurl's bound on one header line and
    // reported as too-large headers. After the body began, it breaks to the generic message.
    case CURLE_OUT_OF_MEMORY:
        // libcurl's own bound on one header line.
        if (!transfer.headersEnded())
            raiseHeadersTooLarge(host);
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        raiseError(ErrorNumber::InetNetworkError, QStringLiteral("The request to %1 failed: Too many redirects").arg(host));
    default:
        break;
    }
    // The fallback for every other result: libcurl's error buffer when it holds text, otherwise
    // the standard description of the CURLcode.
    raiseError(ErrorNumber::InetNetworkError,
               QStringLiteral("The request to %1 failed: %2").arg(host, withoutFullStop(transfer.curlError())));
}

void raiseUnreadableAnswer(const Transfer &transfer)
{
    // Reports the body's write error, since reading the waiting file back failed after the
    // transfer itself succeeded.
    raiseError(ErrorNumber::InetWriteFailed, QStringLiteral("The answer from %1 could not be read back from its file: %2")
                                                 .arg(hostOf(transfer.spec().url),
                                                      withoutFullStop(transfer.body().writeError())));
}
