#include "platform/Inet.h"

#include "platform/ContentDecoder.h"
#include "platform/EnvironmentProxy.h"
#include "platform/ErrorRaising.h"
#include "platform/InetRequest.h"
#include "platform/InterimSkippingReply.h"
#include "platform/Prefetcher.h"
#include "platform/TextDecoding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <climits>
#include <memory>

namespace {

// Qt took an interim answer for the final one (it passes over 100 only; 101
// would answer an upgrade that is never asked for).
bool tookInterimForFinal(const QNetworkReply &reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 102 && status < 200;
}

// Where a redirect answer of the component's own reader leads; empty for any other answer.
QUrl redirectTarget(const QNetworkReply &reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() != QNetworkReply::NoError || status < 300 || status >= 400 || !reply.hasRawHeader("Location"))
        return {};
    return reply.url().resolved(QUrl::fromEncoded(reply.rawHeader("Location"), QUrl::TolerantMode));
}

} // namespace

namespace {

// An HTTP answer arrived, whatever its status: Qt reports the statuses of 4xx
// and 5xx answers as content and server errors, but their bodies are complete
// answers. (ContentReSendError is no status: the request could not be sent
// again. UnknownContentError is Qt's name for other 4xx statuses, and for a
// body it could not decode.)
bool answerArrived(const QNetworkReply &reply)
{
    switch (reply.error()) {
    case QNetworkReply::UnknownContentError:
        return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400;
    case QNetworkReply::NoError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    case QNetworkReply::ProtocolInvalidOperationError:
        // Qt's name for the statuses 400 and 418, and for failures without one.
        return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    default:
        return false;
    }
}

// The component's descriptions end without a full stop: callers append to
// them (". Would you like to ...", " while attempting to ...").
QString withoutFullStop(QString text)
{
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// "1 KiB", "32 MiB", "1000 bytes".
QString sizeText(qint64 bytes)
{
    constexpr qint64 kib = 1024;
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
    return url.port() > 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
}

// The process-wide component of instance().
QPointer<Inet> g_shared;

} // namespace

Inet &Inet::instance()
{
    // Owned by the application object, so it goes before the event loop does.
    if (!g_shared) {
        g_shared = new Inet(QCoreApplication::instance());
        qAddPostRoutine(&Inet::cleanUpAfterFailedRequests);
    }
    return *g_shared;
}

void Inet::cleanUpAfterFailedRequests()
{
    // Qt's HTTP thread tidies up a request that failed, was aborted or was
    // answered with an error status after the fact. When the application
    // object goes right after such a request (a program that ends at Ctrl-C,
    // at a server that cannot be reached or that answers with an error page),
    // that thread may not have run yet: its work is dropped and the
    // request's parts are never freed. A moment's grace, before the
    // application object starts closing down, lets it run first. The same
    // holds for any request that ended only a moment ago (a program that
    // stops at the first answer, an empty page): what is left of the grace.
    if (!g_shared)
        return;
    g_shared->m_prefetcher->dropAll(); // what no one asked for any more
    qint64 grace = 0;
    if (g_shared->m_failedRequests)
        grace = kCleanUpGrace.count();
    else if (g_shared->m_lastRequestEnded.isValid())
        grace = qMax<qint64>(0, kCleanUpGrace.count() - g_shared->m_lastRequestEnded.elapsed());
    if (grace > 0)
        QThread::msleep(static_cast<unsigned long>(grace));
}

Inet::Inet(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_prefetcher(std::make_unique<Prefetcher>(*this))
{
    m_manager->setProxyFactory(new EnvironmentProxy); // the manager owns it
}

Inet::~Inet()
{
    m_prefetcher.reset(); // its replies go before the manager does
}

QString Inet::openUrl(const QString &address, int *httpStatus)
{
    InetRequest request;
    request.textLimit = m_textAnswerLimit;
    run(request, address);
    if (httpStatus)
        *httpStatus = request.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray contentType = request.reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    return TextDecoding::decode(request.text, contentType);
}

qint64 Inet::openUrl(const QString &address, QIODevice &sink)
{
    InetRequest request;
    request.sink = &sink;
    run(request, address);
    return request.errorStatus ? 0 : request.written;
}

QUrl Inet::fetchableUrl(const QString &address)
{
    QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url;
}

QNetworkRequest Inet::networkRequestFor(const QUrl &url, bool bytes, qint64 limitMs)
{
    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);
    if (limitMs > 0)
        networkRequest.setTransferTimeout(int(limitMs)); // nothing arrived for T
    // Named here, the encodings are decoded by the component, which checks
    // that a compressed body is complete; Qt's own decoding would not. Bytes
    // are stored as they come, so they are asked for uncompressed.
    networkRequest.setRawHeader("Accept-Encoding", bytes ? "identity" : "gzip, deflate");
    return networkRequest;
}

void Inet::run(InetRequest &request, const QString &address)
{
    if (m_current)
        raiseError(ErrorNumber::InetStillExecuting, QStringLiteral("Still executing last request"));

    request.url = fetchableUrl(address);
    if (request.url.isEmpty()) {
        raiseError(ErrorNumber::InetInvalidUrl,
                   QStringLiteral("\"%1\" is not a valid http:// or https:// address").arg(address));
    }

    request.timeoutUnits = m_requestTimeout;
    const qint64 limitMs = qMin<qint64>(qint64(m_requestTimeout) * m_timeUnit.count(), INT_MAX);
    QNetworkRequest networkRequest = networkRequestFor(request.url, request.sink != nullptr, limitMs);

    ++m_requestCount;
    const auto answer = request.sink ? Prefetcher::Answer::Bytes : Prefetcher::Answer::Text;
    if (const std::unique_ptr<Prefetcher::Ahead> ahead = m_prefetcher->take(address, answer)) {
        awaitAhead(request, ahead->request);
    } else {
        m_current = &request;
        wait(request, m_manager->get(networkRequest), limitMs);
    }

    // Qt 6.4 passes over "100 Continue" only: any other interim answer (a
    // "103 Early Hints", say) it takes for the final one, and the real answer
    // stays unread on the connection, where the next request would take it
    // for its own. That connection goes, and the request is asked again
    // through the component's own reader, which passes over interim answers;
    // a redirect it meets is followed as Qt follows them.
    for (int redirects = 0; request.ending == InetRequest::Ending::None && tookInterimForFinal(*request.reply);) {
        // Clearing the cache ends every request under way: those fetched
        // ahead end first, and no more are started.
        m_current = &request;
        m_prefetcher->backOffAndSettle();
        if (m_current != &request)
            break; // cancelled meanwhile
        m_current = nullptr;
        m_manager->clearConnectionCache();
        networkRequest.setUrl(request.reply->url());
        m_current = &request;
        wait(request,
             new InterimSkippingReply(networkRequest,
                                      EnvironmentProxy().queryProxy(QNetworkProxyQuery(networkRequest.url())).value(0),
                                      {HeaderLimit, HeaderLineLimit, HeaderCountLimit}),
             limitMs);
        const QUrl target = redirectTarget(*request.reply);
        if (request.ending != InetRequest::Ending::None || target.isEmpty())
            break;
        if (++redirects > networkRequest.maximumRedirectsAllowed()
            || (networkRequest.url().scheme() == u"https" && target.scheme() != u"https")) {
            request.redirectRefused = target;
            request.ending = InetRequest::Ending::RedirectRefused;
            break;
        }
        networkRequest.setUrl(target);
        m_current = &request;
        wait(request, m_manager->get(networkRequest), limitMs);
    }

    m_lastRequestEnded.start(); // see cleanUpAfterFailedRequests
    // An answer with an error status (404, 500) is one too for Qt, which
    // tidies up after it as after a failure (see cleanUpAfterFailedRequests).
    if (request.reply->error() != QNetworkReply::NoError)
        m_failedRequests = true;
    if (request.ending != InetRequest::Ending::None || !answerArrived(*request.reply) || cutShort(request)
        || !request.decodedCompletely()) {
        m_failedRequests = true; // see cleanUpAfterFailedRequests
        raiseFailure(request);
    }
}

void Inet::attach(InetRequest &request, QNetworkReply *reply, QObject &context, QTimer &stretch, qint64 limitMs)
{
    request.answerFrom(reply);
    // Back-pressure: the network is read only as far ahead as this buffer,
    // which readyRead empties into the sink or the text.
    reply->setReadBufferSize(ReadBufferSize);
    connect(reply, &QNetworkReply::metaDataChanged, &context, [&request] { request.takeHeaders(); });
    connect(reply, &QNetworkReply::readyRead, &context, [&request] { request.takeArrived(); });

    // A silent server is caught by the transfer time-out. One that trickles
    // bytes is caught at the end of the first stretch of T in which something,
    // but less than the minimum, arrived; a slow but steady one goes on. A
    // stretch in which nothing arrived is left to the transfer time-out, so a
    // silent server always gets the same error.
    stretch.setTimerType(Qt::PreciseTimer);
    connect(&stretch, &QTimer::timeout, &context, [&request] { request.endStretch(); });
    if (limitMs > 0)
        stretch.start(std::chrono::milliseconds(limitMs));
}

void Inet::wait(InetRequest &request, QNetworkReply *reply, qint64 limitMs)
{
    QTimer stretch;
    attach(request, reply, *reply, stretch, limitMs);
    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    stretch.stop();
    if (m_current == &request)
        m_current = nullptr;
    request.settle();
}

void Inet::awaitAhead(InetRequest &request, InetRequest &ahead)
{
    // Cancel reaches the request fetched ahead while the fetch waits for it.
    // An answer that is there already is waited for all the same, for as
    // long as the events that arrived meanwhile take: the pages paint and a
    // Cancel is seen at the same fetch as when the answer had to come first.
    m_current = &ahead;
    QEventLoop loop;
    if (ahead.reply->isFinished()) {
        loop.processEvents(QEventLoop::AllEvents);
    } else {
        connect(ahead.reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (m_current == &ahead)
        m_current = nullptr;
    request.adopt(ahead);
}

bool Inet::cutShort(const InetRequest &request)
{
    // Qt can end a reply as complete when the server closed the connection
    // early: hold the body against the length the server announced. (Qt
    // decodes no body, so a compressed one arrives in its announced length.)
    const QNetworkReply *reply = request.reply.get();
    // Qt ends a 401 that it has no credentials for as soon as it has read the
    // headers, wherever the body has got to: what came of that page is all
    // there is, and the server is not to blame.
    if (reply->error() == QNetworkReply::AuthenticationRequiredError)
        return false;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!announced.isValid())
        return false;
    const qint64 unread = reply->isOpen() ? reply->bytesAvailable() : 0;
    return request.received + unread < announced.toLongLong();
}

void Inet::raiseFailure(const InetRequest &request)
{
    const QString host = hostOf(request.url);
    if (request.ending == InetRequest::Ending::Cancelled)
        raiseError(ErrorNumber::InetCancelled, QStringLiteral("The request to %1 was cancelled").arg(host));
    if (request.ending == InetRequest::Ending::WriteFailed) {
        raiseError(ErrorNumber::InetWriteFailed,
                   QStringLiteral("The answer from %1 could not be written: %2")
                       .arg(host, withoutFullStop(request.writeError)));
    }
    if (request.ending == InetRequest::Ending::TooLarge) {
        raiseError(ErrorNumber::InetTooLarge,
                   QStringLiteral("The answer from %1 is larger than %2").arg(host, sizeText(request.textLimit)));
    }
    if (request.ending == InetRequest::Ending::HeadersTooLarge) {
        raiseError(ErrorNumber::InetTooLarge,
                   QStringLiteral("The headers of the answer from %1 are too large "
                                  "(more than %2, %3 lines or %4 in a line)")
                       .arg(host, sizeText(HeaderLimit))
                       .arg(HeaderCountLimit)
                       .arg(sizeText(HeaderLineLimit)));
    }
    if (request.ending == InetRequest::Ending::UnaskedEncoding) {
        constexpr qsizetype shown = 40; // of a value that may be as long as the headers
        raiseError(ErrorNumber::InetNetworkError,
                   QStringLiteral("The answer from %1 is in an encoding that was not asked for (%2)")
                       .arg(host, QString::fromLatin1(request.reply->rawHeader("Content-Encoding").left(shown))));
    }
    if (request.ending == InetRequest::Ending::RedirectRefused) {
        raiseError(ErrorNumber::InetNetworkError,
                   QStringLiteral("The request to %1 failed: its redirect to %2 is not followed")
                       .arg(host, request.redirectRefused.toString(QUrl::RemoveUserInfo)));
    }
    if (request.ending == InetRequest::Ending::Undecodable) {
        raiseError(ErrorNumber::InetNetworkError,
                   QStringLiteral("The answer from %1 could not be decoded: %2").arg(host, request.decoder->failure()));
    }
    const QString timeout = secondsText(request.timeoutUnits);
    if (request.ending == InetRequest::Ending::TooSlow) {
        raiseError(ErrorNumber::InetTimeout, QStringLiteral("The request to %1 timed out: less than %2 arrived in %3")
                                                 .arg(host, sizeText(LowSpeedBytes), timeout));
    }
    // Only the transfer time-out aborts a request that the component did not end itself.
    const auto error = request.reply->error();
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        raiseError(ErrorNumber::InetTimeout,
                   QStringLiteral("The request to %1 timed out: nothing arrived for %2").arg(host, timeout));
    }
    // An answer that arrived but fell short of its announced length was cut as well.
    if (error == QNetworkReply::RemoteHostClosedError || answerArrived(*request.reply)) {
        raiseError(ErrorNumber::InetConnectionLost,
                   QStringLiteral("The connection to %1 was closed before the answer was complete").arg(host));
    }
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        raiseError(ErrorNumber::InetHostNotFound,
                   QStringLiteral("The server %1 could not be found").arg(request.url.host()));
    case QNetworkReply::ConnectionRefusedError:
        raiseError(ErrorNumber::InetCannotConnect,
                   QStringLiteral("Could not connect to %1: the connection was refused").arg(host));
    default:
        raiseError(ErrorNumber::InetNetworkError,
                   QStringLiteral("The request to %1 failed: %2")
                       .arg(host, withoutFullStop(request.reply->errorString())));
    }
}

void Inet::cancel()
{
    // The caller stops: nothing fetched ahead is wanted any more.
    m_prefetcher->dropAll();
    if (!m_current)
        return;
    InetRequest *request = m_current;
    // The component is free again at once: a new request may start while the
    // cancelled fetch is still unwinding.
    m_current = nullptr;
    request->end(InetRequest::Ending::Cancelled);
}
