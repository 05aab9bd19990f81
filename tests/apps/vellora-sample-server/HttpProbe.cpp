/*
 * Test helpers that talk HTTP to a local server in three ways. get sends a QNetworkAccessManager
 * request through a nested event loop and does not follow redirects. sendAndReadToEnd writes raw
 * bytes over a POSIX socket and reports how the server ended the connection. RawConnection keeps
 * one plain or TLS socket open so several requests can be sent and their answers parsed in turn.
 * Unread bytes wait in buffer, shared by readAnswer, readUntilClosed, readBytes and arrived, so
 * bytes past one answer stay for the next call, and every wait is bounded by guardMs.
 */
#include "HttpProbe.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace HttpProbe {
namespace {

// Only a guard against a hang turning into a silent CTest time-out; answers come
// far sooner.
constexpr int guardMs = 30000;

} // namespace

Answer get(QNetworkAccessManager &manager, const QString &url,
           const std::function<void(QNetworkRequest &)> &prepare)
{
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (prepare)
        prepare(request);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer ends the loop after guardMs even if the reply never finishes; that case is
    // reported as TimeoutError below.
    QTimer::singleShot(guardMs, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished again, so running the loop then
    // would wait the full guard.
    if (!reply->isFinished())
        loop.exec();
    Answer answer;
    answer.error = reply->isFinished() ? reply->error() : QNetworkReply::TimeoutError;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->isOpen())
        answer.body = reply->readAll();
    const auto pairs = reply->rawHeaderPairs();
    // Header names are lowercased so lookups do not depend on how the server cased them.
    for (const auto &[name, value] : pairs)
        answer.headers.insert(name.toLower(), value);
    return answer;
}

Ending sendAndReadToEnd(quint16 port, const QByteArray &request)
{
    Ending ending;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return ending;
    // The receive timeout makes recv fail instead of blocking forever; such a failure sets neither
    // closed nor reset.
    const timeval guard{guardMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
        && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                ending.bytes.append(buffer, qsizetype(n));
                continue;
            }
            // recv returns 0 on an orderly close, and a negative value with ECONNRESET when the
            // peer reset the connection.
            ending.closed = n == 0;
            ending.reset = n < 0 && errno == ECONNRESET;
            break;
        }
    }
    ::close(fd);
    return ending;
}

RawConnection::RawConnection(quint16 port)
    : socket(new QTcpSocket)
{
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    socket->waitForConnected(guardMs);
}

RawConnection::RawConnection(quint16 port, const QList<QSslCertificate> &trusted)
{
    auto *secure = new QSslSocket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The CA list is replaced by trusted, so the server's chain must lead to one of these
    // certificates.
    configuration.setCaCertificates(trusted);
    secure->setSslConfiguration(configuration);
    secure->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    secure->waitForEncrypted(guardMs);
    socket = secure;
}

bool RawConnection::isEncrypted() const
{
    // A plain connection is not a QSslSocket, so the cast gives null and this returns false.
    const auto *secure = qobject_cast<const QSslSocket *>(socket);
    return secure && secure->isEncrypted();
}

RawConnection::~RawConnection()
{
    delete socket;
}

void RawConnection::sendGet(const QByteArray &target, const QByteArray &extraHeaders)
{
    send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n");
}

void RawConnection::send(const QByteArray &bytes)
{
    socket->write(bytes);
    socket->flush();
}

bool RawConnection::fill()
{
    // Bytes already waiting in the socket are taken without blocking; false only when nothing
    // arrives within guardMs.
    if (socket->bytesAvailable() == 0 && !socket->waitForReadyRead(guardMs))
        return false;
    buffer += socket->readAll();
    return true;
}

Answer RawConnection::readAnswer()
{
    qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    while (headEnd < 0) {
        if (!fill())
            return {};
        headEnd = buffer.indexOf("\r\n\r\n");
    }
    const QByteArray head = buffer.left(headEnd);
    buffer.remove(0, headEnd + 4);

    Answer answer;
    // The code is read at a fixed offset: in "HTTP/1.1 200 OK", "200" sits at positions 9 to 11.
    answer.status = head.mid(9, 3).toInt();
    const QList<QByteArray> lines = head.split('\n');
    // The first line is the status line; splitting on '\n' leaves '\r' behind, which trimmed
    // removes.
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            answer.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const QByteArray length = answer.headers.value("content-length");
    // Without Content-Length the body runs until the server closes the connection.
    if (length.isEmpty()) {
        answer.body = buffer + readUntilClosed();
        buffer.clear();
        return answer;
    }
    // With Content-Length 5 and 8 bytes buffered, the body takes the first 5 and 3 stay for the
    // next readAnswer.
    const qsizetype wanted = length.toLongLong();
    while (buffer.size() < wanted) {
        if (!fill()) {
            answer.error = QNetworkReply::RemoteHostClosedError;
            break;
        }
    }
    answer.body = buffer.left(wanted);
    buffer.remove(0, answer.body.size());
    return answer;
}

QByteArray RawConnection::readUntilClosed()
{
    while (fill()) {
    }
    QByteArray all = buffer;
    buffer.clear();
    return all;
}

QByteArray RawConnection::readBytes(qint64 count)
{
    // Returns fewer than count bytes if the connection stops delivering before then.
    while (buffer.size() < count && fill()) {
    }
    const QByteArray bytes = buffer.left(count);
    buffer.remove(0, bytes.size());
    return bytes;
}

QByteArray RawConnection::arrived()
{
    // A zero timeout only polls; buffer is not consumed, so everything received so far is returned
    // again.
    socket->waitForReadyRead(0);
    buffer += socket->readAll();
    return buffer;
}

bool RawConnection::isOpen() const
{
    return socket->state() == QAbstractSocket::ConnectedState;
}

} // namespace HttpProbe
