#include "platform/Inet.h"

#include "platform/EnvironmentProxy.h"
#include "platform/ErrorRaising.h"
#include "platform/TextDecoding.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <climits>
#include <memory>

// The state of one fetch. It lives on the stack of the fetch that waits for
// it, so a request cancelled from an event handler (while its fetch is still
// waiting further down the stack) can be told apart from the next one.
struct Inet::Request
{
    // Why the component itself ended the request, if it did.
    enum class Ending { None, Cancelled, WriteFailed, TooSlow, TooLarge };

    QUrl url;
    // The request's only owner of its reply. The reply goes with the request,
    // that is after the fetch's event loop returned: deleteLater would not
    // run inside nested loops.
    std::unique_ptr<QNetworkReply> reply;
    QIODevice *sink = nullptr; // bytes mode when set
    QByteArray text;           // text mode: the body so far
    qint64 textLimit = 0;      // text mode: the most `text` may hold
    int timeoutUnits = 0;      // the time-out in force when the request started
    qint64 written = 0;
    qint64 received = 0; // body bytes taken from the reply so far
    qint64 receivedBeforeStretch = 0;
    bool errorStatus = false;
    bool statusChecked = false;
    Ending ending = Ending::None;

    // Takes the body bytes the reply holds, into the sink or the text.
    void takeArrived();

    // Ends the request for `why`; the first reason given is the one reported.
    void end(Ending why)
    {
        if (ending == Ending::None)
            ending = why;
        reply->abort();
    }
};

void Inet::Request::takeArrived()
{
    const QByteArray chunk = reply->readAll();
    received += chunk.size();
    if (!sink) {
        text += chunk;
        if (text.size() > textLimit)
            end(Ending::TooLarge);
        return;
    }
    if (!statusChecked) {
        statusChecked = true;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        errorStatus = status.isValid() && status.toInt() >= 400;
    }
    if (errorStatus || chunk.isEmpty())
        return;
    if (sink->write(chunk) != chunk.size()) {
        end(Ending::WriteFailed);
        return;
    }
    written += chunk.size();
}

namespace {

// An HTTP answer arrived, whatever its status: Qt reports the statuses of 4xx
// and 5xx answers as content and server errors, but their bodies are complete
// answers. (ContentReSendError is no status: the request could not be sent
// again.)
bool answerArrived(const QNetworkReply &reply)
{
    switch (reply.error()) {
    case QNetworkReply::NoError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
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
    // Qt's HTTP thread tidies up a request that failed or was aborted after
    // the fact. When the application object goes right after such a request
    // (a program that ends at Ctrl-C, or at a server that cannot be reached),
    // that thread may not have run yet: its work is dropped and the
    // request's parts are never freed. A moment's grace, before the
    // application object starts closing down, lets it run first.
    if (g_shared && g_shared->m_failedRequests)
        QThread::msleep(static_cast<unsigned long>(kCleanUpGrace.count()));
}

Inet::Inet(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    m_manager->setProxyFactory(new EnvironmentProxy); // the manager owns it
}

Inet::~Inet() = default;

QString Inet::openUrl(const QString &address, int *httpStatus)
{
    Request request;
    request.textLimit = m_textAnswerLimit;
    run(request, address);
    if (httpStatus)
        *httpStatus = request.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray contentType = request.reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    return TextDecoding::decode(request.text, contentType);
}

qint64 Inet::openUrl(const QString &address, QIODevice &sink)
{
    Request request;
    request.sink = &sink;
    run(request, address);
    return request.errorStatus ? 0 : request.written;
}

void Inet::run(Request &request, const QString &address)
{
    if (m_current)
        raiseError(ErrorNumber::InetStillExecuting, QStringLiteral("Still executing last request"));

    request.url = QUrl(address, QUrl::TolerantMode);
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() || request.url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        raiseError(ErrorNumber::InetInvalidUrl,
                   QStringLiteral("\"%1\" is not a valid http:// or https:// address").arg(address));
    }

    request.timeoutUnits = m_requestTimeout;
    const qint64 limitMs = qMin<qint64>(qint64(m_requestTimeout) * m_timeUnit.count(), INT_MAX);

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);
    if (limitMs > 0)
        networkRequest.setTransferTimeout(int(limitMs)); // nothing arrived for T

    ++m_requestCount;
    request.reply.reset(m_manager->get(networkRequest));
    QNetworkReply *reply = request.reply.get();
    m_current = &request;

    connect(reply, &QNetworkReply::readyRead, reply, [&request] { request.takeArrived(); });
    if (!request.sink) {
        // A text answer that announces more than it may hold is not waited for.
        connect(reply, &QNetworkReply::metaDataChanged, reply, [&request] {
            const QVariant announced = request.reply->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid() && !request.reply->hasRawHeader("Content-Encoding")
                && announced.toLongLong() > request.textLimit) {
                request.end(Request::Ending::TooLarge);
            }
        });
    }

    // A silent server is caught by the transfer time-out. One that trickles
    // bytes is caught at the end of the first stretch of T in which something,
    // but less than the minimum, arrived; a slow but steady one goes on. A
    // stretch in which nothing arrived is left to the transfer time-out, so a
    // silent server always gets the same error.
    QTimer stretch;
    stretch.setTimerType(Qt::PreciseTimer);
    connect(&stretch, &QTimer::timeout, reply, [&request] {
        const qint64 inStretch = request.received - request.receivedBeforeStretch;
        request.receivedBeforeStretch = request.received;
        if (!request.reply->isFinished() && inStretch > 0 && inStretch < LowSpeedBytes)
            request.end(Request::Ending::TooSlow);
    });
    if (limitMs > 0)
        stretch.start(std::chrono::milliseconds(limitMs));

    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    stretch.stop();
    if (m_current == &request) {
        m_current = nullptr;
    }

    if (request.ending == Request::Ending::None && reply->isOpen())
        request.takeArrived(); // whatever arrived after the last readyRead

    if (request.ending != Request::Ending::None || !answerArrived(*reply) || cutShort(request)) {
        m_failedRequests = true; // see cleanUpAfterFailedRequests
        raiseFailure(request);
    }
}

bool Inet::cutShort(const Request &request)
{
    // Qt can end a reply as complete when the server closed the connection
    // early: hold the body against the length the server announced. (A
    // compressed body is announced in its compressed length.)
    const QNetworkReply *reply = request.reply.get();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!announced.isValid() || reply->hasRawHeader("Content-Encoding"))
        return false;
    const qint64 unread = reply->isOpen() ? reply->bytesAvailable() : 0;
    return request.received + unread < announced.toLongLong();
}

void Inet::raiseFailure(const Request &request)
{
    const QString host = hostOf(request.url);
    if (request.ending == Request::Ending::Cancelled)
        raiseError(ErrorNumber::InetCancelled, QStringLiteral("The request to %1 was cancelled").arg(host));
    if (request.ending == Request::Ending::WriteFailed) {
        raiseError(ErrorNumber::InetWriteFailed,
                   QStringLiteral("The answer from %1 could not be written: %2")
                       .arg(host, withoutFullStop(request.sink->errorString())));
    }
    if (request.ending == Request::Ending::TooLarge) {
        raiseError(ErrorNumber::InetTooLarge,
                   QStringLiteral("The answer from %1 is larger than %2").arg(host, sizeText(request.textLimit)));
    }
    const QString timeout = secondsText(request.timeoutUnits);
    if (request.ending == Request::Ending::TooSlow) {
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
    if (!m_current)
        return;
    Request *request = m_current;
    // The component is free again at once: a new request may start while the
    // cancelled fetch is still unwinding.
    m_current = nullptr;
    request->end(Request::Ending::Cancelled);
}
