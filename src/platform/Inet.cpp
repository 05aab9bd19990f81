#include "platform/Inet.h"

#include "platform/ErrorRaising.h"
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
    QUrl url;
    QNetworkReply *reply = nullptr;
    QIODevice *sink = nullptr; // bytes mode when set
    qint64 written = 0;
    qint64 received = 0; // body bytes taken from the reply so far
    bool errorStatus = false;
    bool statusChecked = false;
    bool cancelled = false;
    bool timedOut = false;
    bool writeFailed = false;
};

namespace {

// An HTTP answer arrived, whatever its status: Qt reports 4xx and 5xx answers
// as content and server errors, but their bodies are complete answers.
bool answerArrived(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return code == 0 || (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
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
    if (httpStatus)
        *httpStatus = request.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = request.reply->readAll();
    const QByteArray contentType = request.reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    delete request.reply;
    return TextDecoding::decode(body, contentType);
}

qint64 Inet::openUrl(const QString &address, QIODevice &sink)
{
    Request request;
    request.sink = &sink;
    run(request, address);
    delete request.reply;
    return request.errorStatus ? 0 : request.written;
}

void Inet::run(Request &request, const QString &address)
{
    if (m_current)
        raiseError(ErrorNumber::InetStillExecuting, QStringLiteral("Still executing last request."));

    request.url = QUrl(address, QUrl::TolerantMode);
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() || request.url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        raiseError(ErrorNumber::InetInvalidUrl,
                   QStringLiteral("\"%1\" is not a valid http:// or https:// address.").arg(address));
    }

    const qint64 unitMs = m_timeUnit.count();
    const qint64 silenceMs = qint64(m_requestTimeout) * unitMs;

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);
    if (silenceMs > 0)
        networkRequest.setTransferTimeout(int(qMin<qint64>(silenceMs, INT_MAX)));

    ++m_requestCount;
    QNetworkReply *reply = m_manager->get(networkRequest);
    request.reply = reply;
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
                request.writeFailed = true;
                request.reply->abort();
                return;
            }
            request.written += chunk.size();
        });
    }

    // A silent server is caught by the transfer time-out; one that trickles
    // bytes forever is caught by the overall limit.
    QTimer overallLimit;
    overallLimit.setSingleShot(true);
    connect(&overallLimit, &QTimer::timeout, reply, [&request] {
        request.timedOut = true;
        request.reply->abort();
    });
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

    if (request.sink && !request.writeFailed && !request.errorStatus && reply->isOpen()) {
        // Whatever arrived after the last readyRead.
        const QByteArray rest = reply->readAll();
        request.received += rest.size();
        if (!rest.isEmpty()) {
            if (request.sink->write(rest) == rest.size())
                request.written += rest.size();
            else
                request.writeFailed = true;
        }
    }

    if (request.cancelled || request.timedOut || request.writeFailed || !answerArrived(reply->error())
        || cutShort(request)) {
        raiseFailure(request);
    }
}

bool Inet::cutShort(const Request &request)
{
    // Qt can end a reply as complete when the server closed the connection
    // early: hold the body against the length the server announced. (A
    // compressed body is announced in its compressed length.)
    QNetworkReply *reply = request.reply;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!announced.isValid() || reply->hasRawHeader("Content-Encoding"))
        return false;
    const qint64 unread = reply->isOpen() ? reply->bytesAvailable() : 0;
    return request.received + unread < announced.toLongLong();
}

void Inet::raiseFailure(const Request &request) const
{
    // The reply is no longer needed once its error is read.
    std::unique_ptr<QNetworkReply> reply(request.reply);
    const QString host = hostOf(request.url);
    if (request.cancelled)
        raiseError(ErrorNumber::InetCancelled, QStringLiteral("The request to %1 was cancelled.").arg(host));
    if (request.writeFailed) {
        raiseError(ErrorNumber::InetWriteFailed,
                   QStringLiteral("The answer from %1 could not be written: %2")
                       .arg(host, request.sink->errorString()));
    }
    const auto error = reply->error();
    if (request.timedOut || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        raiseError(ErrorNumber::InetTimeout,
                   QStringLiteral("The request to %1 timed out: no complete answer within %2 seconds.")
                       .arg(host)
                       .arg(m_requestTimeout));
    }
    // An answer that arrived but fell short of its announced length was cut as well.
    if (error == QNetworkReply::RemoteHostClosedError || answerArrived(error)) {
        raiseError(ErrorNumber::InetConnectionLost,
                   QStringLiteral("The connection to %1 was closed before the answer was complete.").arg(host));
    }
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        raiseError(ErrorNumber::InetHostNotFound,
                   QStringLiteral("The server %1 could not be found.").arg(request.url.host()));
    case QNetworkReply::ConnectionRefusedError:
        raiseError(ErrorNumber::InetCannotConnect,
                   QStringLiteral("Could not connect to %1: the connection was refused.").arg(host));
    default:
        raiseError(ErrorNumber::InetNetworkError,
                   QStringLiteral("The request to %1 failed: %2").arg(host, reply->errorString()));
    }
}

void Inet::cancel()
{
    if (!m_current)
        return;
    Request *request = m_current;
    request->cancelled = true;
    // The component is free again at once: a new request may start while the
    // cancelled fetch is still unwinding.
    m_current = nullptr;
    request->reply->abort();
}
