#include "platform/http/Inet.h"

#include "platform/ErrorRaising.h"
#include "platform/ServerAddress.h"
#include "platform/TextDecoding.h"
#include "platform/http/AnswerRace.h"
#include "platform/http/CurlMulti.h"
#include "platform/http/Prefetcher.h"
#include "platform/http/Transfer.h"
#include "platform/http/TransferFailure.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QIODevice>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <climits>
#include <utility>

Inet &Inet::instance()
{
    // Owned by the application object, so it goes before the event loop does.
    static QPointer<Inet> shared;
    if (!shared)
        shared = new Inet(QCoreApplication::instance());
    return *shared;
}

Inet::Inet(QObject *parent)
    : QObject(parent)
    , m_multi(std::make_unique<CurlMulti>())
    , m_prefetcher(std::make_unique<Prefetcher>(*m_multi, m_settings))
{
}

// The prefetcher and its transfers go before the multi handle they run on.
Inet::~Inet() = default;

QString Inet::openUrl(const QString &address, int *httpStatus)
{
    return fetchText({.address = address, .kind = AnswerKind::Text}, httpStatus);
}

QString Inet::fetchText(const HttpRequest &request, int *httpStatus)
{
    const std::unique_ptr<Transfer> transfer = fetch(request, nullptr);
    if (httpStatus)
        *httpStatus = int(transfer->status());
    const std::optional<QByteArray> text = transfer->body().text();
    if (!text)
        raiseUnreadableAnswer(*transfer);
    return TextDecoding::decode(*text, transfer->contentType());
}

qint64 Inet::openUrl(const QString &address, QIODevice &sink)
{
    return fetchBytes({.address = address, .kind = AnswerKind::Bytes}, sink);
}

qint64 Inet::fetchBytes(const HttpRequest &request, QIODevice &sink)
{
    return fetch(request, &sink)->body().written();
}

std::unique_ptr<Transfer> Inet::fetch(const HttpRequest &request, QIODevice *sink)
{
    // Text is fetched by fetchText, bytes into a sink by fetchBytes: a byte
    // answer without a sink would have nowhere to go.
    if ((request.kind == AnswerKind::Bytes) != (sink != nullptr)) {
        raiseError(ErrorNumber::InvalidProcedureCall,
                   QStringLiteral("The request for %1 was made for another kind of answer").arg(request.address));
    }
    // The request's time-outs hold whatever becomes of it, even when it
    // cannot start.
    const int timeout = request.timeoutWith(m_settings.requestTimeout);
    m_settings.requestTimeout = timeout;
    const auto leaveTimeout = qScopeGuard([this, &request, timeout] {
        m_settings.requestTimeout = request.timeoutLeft(timeout);
    });
    ServerAddress::onServer(request.address, request.server);
    if (m_current)
        raiseError(ErrorNumber::InetStillExecuting, QStringLiteral("Still executing last request"));
    if (m_watcher)
        m_watcher(request, timeout);

    // An answer fetched ahead was fetched from this very address, which was
    // a valid one then: only a fetch of its own needs the address read.
    const QString &address = request.address;
    FetchSpec spec = m_settings.specFor(QUrl(), request.kind, timeout);
    std::unique_ptr<Transfer> transfer = m_prefetcher->take(address, spec);
    const bool fetchedAhead = transfer != nullptr;
    if (fetchedAhead) {
        ++m_requestCount;
        transfer = awaitAhead(std::move(transfer));
        // Bytes fetched ahead waited in a file of their own.
        if (sink && !transfer->failed())
            transfer->copyBodyTo(*sink);
    } else {
        spec.url = fetchableUrl(address);
        if (spec.url.isEmpty()) {
            raiseError(ErrorNumber::InetInvalidUrl,
                       QStringLiteral("\"%1\" is not a valid http:// or https:// address").arg(address));
        }
        transfer = std::make_unique<Transfer>(*m_multi, spec, sink);
        ++m_requestCount;
        await(*transfer);
    }
    if (transfer->failed())
        raiseTransferFailure(*transfer);
    return transfer;
}

void Inet::await(Transfer &transfer)
{
    // Cancel reaches the transfer while the fetch waits for it.
    m_current = &transfer;
    QEventLoop loop;
    connect(&transfer, &Transfer::done, &loop, &QEventLoop::quit);
    if (!transfer.isDone())
        loop.exec();
    if (m_current == &transfer)
        m_current = nullptr;
}

std::unique_ptr<Transfer> Inet::awaitAhead(std::unique_ptr<Transfer> ahead)
{
    // Cancel reaches the request ahead while the fetch waits for it.
    Transfer *const waitedFor = ahead.get();
    m_current = waitedFor;
    const auto released = qScopeGuard([this, waitedFor] {
        if (m_current == waitedFor)
            m_current = nullptr;
    });
    // An answer that is there already is waited for all the same, for as
    // long as the events that arrived meanwhile take: the pages paint and a
    // Cancel is seen at the same fetch as when the answer had to come first.
    if (ahead->isDone()) {
        QEventLoop().processEvents(QEventLoop::AllEvents);
        return ahead;
    }
    AnswerRace race(std::move(ahead));
    QTimer look;
    look.setSingleShot(true);
    look.setTimerType(Qt::PreciseTimer);
    connect(&look, &QTimer::timeout, &race, [this, &race, &look] { lookForSwallowed(race, look); });
    lookForSwallowed(race, look);
    race.wait();
    return race.takeAnswer();
}

void Inet::lookForSwallowed(AnswerRace &race, QTimer &look)
{
    if (race.decided() || race.hasSecond())
        return;
    qint64 again = 0;
    if (!swallowed(race.ahead(), &again)) {
        look.start(int(qMin<qint64>(again, INT_MAX)));
        return;
    }
    // Without a file for its answer, the request ahead is all there is.
    race.addSecond(m_prefetcher->askAgain(race.ahead().spec()));
}

bool Inet::swallowed(const Transfer &transfer, qint64 *lookAgainMs)
{
    // Before any answer came there is nothing to tell slow from swallowed.
    const std::optional<qint64> slow = m_multi->slowAfterMs(HttpLimits::SwallowedLeastSample);
    if (!slow) {
        *lookAgainMs = HttpLimits::SwallowedFloorMs;
        return false;
    }
    const qint64 bound = qMax(*slow, HttpLimits::SwallowedFloorMs);
    // Read once: a second reading a moment later could pass the bound and
    // ask for a look at a negative time, which a timer never makes.
    const qint64 waited = transfer.elapsedMs();
    if (waited < bound) {
        *lookAgainMs = bound - waited;
        return false;
    }
    *lookAgainMs = bound;
    // What came while the event loop was busy counts.
    m_multi->takeWaitingInput();
    if (transfer.isDone() || !transfer.nothingArrived())
        return false;
    return m_multi->answeredAStartAfter(transfer.started()) || m_multi->transfersUnderWay() == 1;
}

void Inet::cancel()
{
    // The caller stops: nothing fetched ahead is wanted any more.
    m_prefetcher->dropAll();
    // The component is free again at once: a new request may start while
    // the cancelled fetch is still unwinding.
    if (Transfer *transfer = std::exchange(m_current, nullptr))
        transfer->end(TransferEnding::Cancelled);
}
