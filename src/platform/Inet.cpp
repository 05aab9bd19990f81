#include "platform/Inet.h"

#include "platform/NumberedError.h"
#include "platform/TextDecoding.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QNetworkRequest>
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
    enum class Ending { None, Cancelled, WriteFailed, TimedOut };

    QUrl url;
    // The request's only owner of its reply. The reply goes with the request,
    // that is after the fetch's event loop returned: deleteLater would not
    // run inside nested loops.
    std::unique_ptr<QNetworkReply> reply;
    QIODevice *sink = nullptr; // bytes mode when set
    qint64 written = 0;
    qint64 received = 0; // body bytes taken from the reply so far
    bool errorStatus = false;
    bool statusChecked = false;
    Ending ending = Ending::None;

    // Ends the request for `why`; the first reason given is the one reported.
    void end(Ending why)
    {
        if (ending == Ending::None)
            ending = why;
        reply->abort();
    }
};

namespace {

// An HTTP answer arrived, whatever its status: Qt reports the statuses of 4xx
// and 5xx answers as content and server errors, but their bodies are complete
// answers. (ContentReSendError is no status: the request could not be sent
// again.)
bool answerArrived(QNetworkReply::NetworkError error)
{
    switch (error) {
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

QString hostOf(const QUrl &url)
{
    return url.port() > 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
}

} // namespace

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
    , m_manager(new QNetworkAccessManager(this))
{
}

Inet::~Inet() = default;

QString Inet::openUrl(const QString &address, int *httpStatus)
{
    Request request;
    run(request, address);
    QNetworkReply &reply = *request.reply;
    if (httpStatus)
        *httpStatus = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return TextDecoding::decode(reply.readAll(), reply.header(QNetworkRequest::ContentTypeHeader).toByteArray());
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

    const qint64 unitMs = m_timeUnit.count();
    const qint64 silenceMs = qint64(m_requestTimeout) * unitMs;

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);
    if (silenceMs > 0)
        networkRequest.setTransferTimeout(int(qMin<qint64>(silenceMs, INT_MAX)));

    ++m_requestCount;
    request.reply.reset(m_manager->get(networkRequest));
    QNetworkReply *reply = request.reply.get();
    m_current = &request;

    if (request.sink) {
        connect(reply, &QNetworkReply::readyRead, reply, [&request] {
            if (!request.statusChecked) {
                request.statusChecked = true;
                const QVariant status = request.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                request.errorStatus = status.isValid() && status.toInt() >= 400;
            }
            const QByteArray chunk = request.reply->readAll();
            request.received += chunk.size();
            if (request.errorStatus || chunk.isEmpty())
                return;
            if (request.sink->write(chunk) != chunk.size()) {
                request.end(Request::Ending::WriteFailed);
                return;
            }
            request.written += chunk.size();
        });
    }

    // A silent server is caught by the transfer time-out; one that trickles
    // bytes forever is caught by the overall limit.
    QTimer overallLimit;
    overallLimit.setSingleShot(true);
    connect(&overallLimit, &QTimer::timeout, reply, [&request] { request.end(Request::Ending::TimedOut); });
    if (silenceMs > 0)
        overallLimit.start(std::chrono::milliseconds(qMin<qint64>(silenceMs * 10, INT_MAX)));

    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    overallLimit.stop();
    if (m_current == &request) {
        m_current = nullptr;
    }

    if (request.sink && request.ending == Request::Ending::None && !request.errorStatus && reply->isOpen()) {
        // Whatever arrived after the last readyRead.
        const QByteArray rest = reply->readAll();
        request.received += rest.size();
        if (!rest.isEmpty()) {
            if (request.sink->write(rest) == rest.size())
                request.written += rest.size();
            else
                request.ending = Request::Ending::WriteFailed;
        }
    }

    if (request.ending != Request::Ending::None || !answerArrived(reply->error()) || cutShort(request))
        raiseFailure(request);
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

void Inet::raiseFailure(const Request &request) const
{
    const QString host = hostOf(request.url);
    if (request.ending == Request::Ending::Cancelled)
        raiseError(ErrorNumber::InetCancelled, QStringLiteral("The request to %1 was cancelled").arg(host));
    if (request.ending == Request::Ending::WriteFailed) {
        raiseError(ErrorNumber::InetWriteFailed,
                   QStringLiteral("The answer from %1 could not be written: %2")
                       .arg(host, withoutFullStop(request.sink->errorString())));
    }
    const auto error = request.reply->error();
    if (request.ending == Request::Ending::TimedOut || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        raiseError(ErrorNumber::InetTimeout,
                   QStringLiteral("The request to %1 timed out: no complete answer within %2 seconds")
                       .arg(host)
                       .arg(m_requestTimeout));
    }
    // An answer that arrived but fell short of its announced length was cut as well.
    if (error == QNetworkReply::RemoteHostClosedError || answerArrived(error)) {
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
