#include "platform/http/Inet.h"

#include "platform/ErrorRaising.h"
#include "platform/TextDecoding.h"
#include "platform/http/CurlMulti.h"
#include "platform/http/Prefetcher.h"
#include "platform/http/Transfer.h"
#include "platform/http/TransferFailure.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QIODevice>
#include <QPointer>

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
    const std::unique_ptr<Transfer> transfer = fetch(address, AnswerKind::Text, nullptr);
    if (httpStatus)
        *httpStatus = int(transfer->status());
    return TextDecoding::decode(transfer->body().text(), transfer->contentType());
}

qint64 Inet::openUrl(const QString &address, QIODevice &sink)
{
    return fetch(address, AnswerKind::Bytes, &sink)->body().written();
}

std::unique_ptr<Transfer> Inet::fetch(const QString &address, AnswerKind kind, QIODevice *sink)
{
    if (m_current)
        raiseError(ErrorNumber::InetStillExecuting, QStringLiteral("Still executing last request"));

    // An answer fetched ahead was fetched from this very address, which was
    // a valid one then: only a fetch of its own needs the address read.
    FetchSpec spec = m_settings.specFor(QUrl(), kind, m_settings.requestTimeout);
    std::unique_ptr<Transfer> transfer = m_prefetcher->take(address, spec);
    const bool fetchedAhead = transfer != nullptr;
    if (!fetchedAhead) {
        spec.url = fetchableUrl(address);
        if (spec.url.isEmpty()) {
            raiseError(ErrorNumber::InetInvalidUrl,
                       QStringLiteral("\"%1\" is not a valid http:// or https:// address").arg(address));
        }
        transfer = std::make_unique<Transfer>(*m_multi, spec, sink);
    }
    ++m_requestCount;
    await(*transfer);
    // Bytes fetched ahead waited in a file of their own.
    if (fetchedAhead && sink && !transfer->failed())
        transfer->copyBodyTo(*sink);
    if (transfer->failed())
        raiseTransferFailure(*transfer);
    return transfer;
}

void Inet::await(Transfer &transfer)
{
    // Cancel reaches the transfer while the fetch waits for it. An answer
    // that is there already (fetched ahead) is waited for all the same, for
    // as long as the events that arrived meanwhile take: the pages paint and
    // a Cancel is seen at the same fetch as when the answer had to come first.
    m_current = &transfer;
    QEventLoop loop;
    if (transfer.isDone()) {
        loop.processEvents(QEventLoop::AllEvents);
    } else {
        // A transfer ahead still tells the prefetcher that it ended.
        transfer.onDone = [&loop, ended = std::move(transfer.onDone)] {
            if (ended)
                ended();
            loop.quit();
        };
        loop.exec();
        transfer.onDone = nullptr;
    }
    if (m_current == &transfer)
        m_current = nullptr;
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
