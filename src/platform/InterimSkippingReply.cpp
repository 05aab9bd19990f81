/*
 * A QNetworkReply that speaks HTTP/1.1 itself over a QTcpSocket or QSslSocket, skipping interim
 * 1xx answers, holding the status line and headers to the given limits, and reading the body by
 * Content-Length, by chunked framing or up to the close of the connection. The constructor sets up
 * the socket and queues connectSocket, which sends requestHead once connected or encrypted.
 * readSocket feeds each read to parse, a state machine from StatusLine through Headers into Body
 * or the chunk states, and headersComplete publishes the status and headers and picks the framing.
 * The body waits in m_body until readData hands it out, and readSocket stops pulling while m_body
 * holds readBufferSize. fail and complete both move to Done, abort the socket and emit finished,
 * and each returns at once when the state is already Done.
 */
#include "platform/InterimSkippingReply.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

namespace {

// What the socket itself may hold ahead of the reply, and the most taken from it at once.
constexpr qint64 kSocketReadBuffer = 64 * 1024;
// The longest line of the chunked framing (a size with its extensions).
constexpr qint64 kChunkLineLimit = 4096;

// 101 counts as final: takeHeaderLine loops back to a new status line only for the other 1xx, so
// "100 Continue" followed by "200 OK" yields the 200.
bool isInterim(int status)
{
    return status >= 100 && status < 200 && status != 101;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A status below 200 reaches this only as 101, since the other 1xx never get to headersComplete.
bool hasNoBody(int status)
{
    return status < 200 || status == 204 || status == 304;
}

// The last coding of a Transfer-Encoding header is "chunked".
bool isChunked(const QByteArray &transferEncoding)
{
    // "gzip, Chunked" is chunked; "chunked, gzip" is not, and falls through to Content-Length or
    // reading to the close.
    const QList<QByteArray> codings = transferEncoding.split(',');
    return !codings.isEmpty() && codings.last().trimmed().toLower() == "chunked";
}

} // namespace

InterimSkippingReply::InterimSkippingReply(const QNetworkRequest &request, const QNetworkProxy &proxy,
                                           const HeaderLimits &limits, QObject *parent)
    : QNetworkReply(parent)
    , m_limits(limits)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    // Opened at once so that readData and readAll work while the answer arrives.
    open(QIODevice::ReadOnly);
    m_transferTimer.setSingleShot(true);
    connect(&m_transferTimer, &QTimer::timeout, this, [this] { fail(OperationCanceledError, tr("Operation canceled")); });

    const bool secure = request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    m_socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
    // Bounds what the socket buffers on its own, so that a full m_body also stops reading from the
    // network.
    m_socket->setReadBufferSize(kSocketReadBuffer);
    connect(m_socket, &QAbstractSocket::readyRead, this, &InterimSkippingReply::readSocket);
    connect(m_socket, &QAbstractSocket::disconnected, this, &InterimSkippingReply::socketClosed);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        switch (error) {
        // A close by the server goes through socketClosed, where a body read to the close
        // completes instead of failing.
        case QAbstractSocket::RemoteHostClosedError:
            socketClosed();
            break;
        case QAbstractSocket::ConnectionRefusedError:
            fail(ConnectionRefusedError, m_socket->errorString());
            break;
        case QAbstractSocket::HostNotFoundError:
            fail(HostNotFoundError, m_socket->errorString());
            break;
        case QAbstractSocket::SslHandshakeFailedError:
            fail(SslHandshakeFailedError, m_socket->errorString());
            break;
        default:
            fail(UnknownNetworkError, m_socket->errorString());
            break;
        }
    });
    // Started from the event loop, as Qt's replies are: whoever made the
    // reply connects to its signals first.
    QMetaObject::invokeMethod(this, [this, proxy] { connectSocket(proxy); }, Qt::QueuedConnection);
}

InterimSkippingReply::~InterimSkippingReply() = default;

void InterimSkippingReply::connectSocket(const QNetworkProxy &proxy)
{
    // An abort before the queued call ran leaves nothing to connect.
    if (m_state == State::Done)
        return;
    const QUrl url = request().url();
    // Plain http goes to the proxy as an absolute address; https is tunnelled through it.
    const bool viaProxy = proxy.type() == QNetworkProxy::HttpProxy;
    auto *secureSocket = qobject_cast<QSslSocket *>(m_socket);
    const bool absoluteForm = viaProxy && !secureSocket;
    m_socket->setProxy(viaProxy && secureSocket ? proxy : QNetworkProxy(QNetworkProxy::NoProxy));
    const QByteArray head = requestHead(absoluteForm, proxy);
    // A transfer timeout of 0 starts no timer.
    if (request().transferTimeout() > 0)
        m_transferTimer.start(request().transferTimeout());
    if (secureSocket) {
        secureSocket->setSslConfiguration(request().sslConfiguration());
        // The head is written only after the TLS handshake, so nothing goes out unencrypted; ports
        // default to 443 and 80.
        connect(secureSocket, &QSslSocket::encrypted, this, [this, head] { m_socket->write(head); });
        secureSocket->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    } else {
        connect(m_socket, &QAbstractSocket::connected, this, [this, head] { m_socket->write(head); });
        if (absoluteForm)
            m_socket->connectToHost(proxy.hostName(), proxy.port());
        else
            m_socket->connectToHost(url.host(), quint16(url.port(80)));
    }
}

QByteArray InterimSkippingReply::requestHead(bool absoluteForm, const QNetworkProxy &proxy) const
{
    QUrl url = request().url();
    url.setUserInfo({}); // credentials are never sent by this reader
    QByteArray target = absoluteForm ? url.toEncoded(QUrl::RemoveFragment)
                                     : url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: " + url.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    for (const QByteArray &name : request().rawHeaderList())
        head += name + ": " + request().rawHeader(name) + "\r\n";
    if (!request().hasRawHeader("User-Agent"))
        head += "User-Agent: Mozilla/5.0\r\n"; // as Qt sends it
    // Proxy credentials go in the head only for the absolute form; a tunnelled request carries
    // them in the socket's proxy.
    if (absoluteForm && !proxy.user().isEmpty()) {
        const QByteArray credentials = (proxy.user() + u':' + proxy.password()).toUtf8().toBase64();
        head += "Proxy-Authorization: Basic " + credentials + "\r\n";
    }
    // One answer per connection, which is what lets a body without length or chunking end at the
    // close.
    head += "Connection: close\r\n\r\n";
    return head;
}

void InterimSkippingReply::abort()
{
    if (m_state == State::Done)
        return;
    // fail sets Done before the device is closed, so a later readData or abort finds the reply
    // finished.
    fail(OperationCanceledError, tr("Operation canceled"));
    QNetworkReply::close();
}

qint64 InterimSkippingReply::bytesAvailable() const
{
    // Adds the parsed body, which QNetworkReply's own buffer does not hold, so that readAll sees
    // it.
    return QNetworkReply::bytesAvailable() + m_body.size();
}

qint64 InterimSkippingReply::readData(char *data, qint64 maxSize)
{
    const qint64 count = qMin<qint64>(maxSize, m_body.size());
    if (count == 0)
        return m_state == State::Done ? -1 : 0;
    memcpy(data, m_body.constData(), size_t(count));
    m_body.remove(0, count);
    // Room again in the buffer: what waits in the socket may follow, once
    // this read is over.
    if (m_state != State::Done && m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &InterimSkippingReply::readSocket, Qt::QueuedConnection);
    return count;
}

void InterimSkippingReply::readSocket()
{
    // Taken before reading, since the socket may already be closed with bytes still buffered; once
    // they are drained, socketClosed decides the outcome.
    bool closed = m_socket->state() == QAbstractSocket::UnconnectedState;
    while (m_state != State::Done && m_socket->bytesAvailable() > 0
           && (readBufferSize() <= 0 || m_body.size() < readBufferSize())) {
        QByteArray input = m_socket->read(kSocketReadBuffer);
        if (m_transferTimer.isActive())
            m_transferTimer.start(); // something arrived
        const qsizetype bodyBefore = m_body.size();
        const bool parsed = parse(input);
        if (m_body.size() > bodyBefore)
            emit readyRead();
        if (!parsed || m_state == State::Done)
            return;
        // A fixed-length body is complete; any bytes after it are dropped.
        if (m_state == State::Body && m_left == 0) {
            complete();
            return;
        }
        closed = m_socket->state() == QAbstractSocket::UnconnectedState;
    }
    if (closed && m_state != State::Done && m_socket->bytesAvailable() == 0)
        socketClosed();
}

bool InterimSkippingReply::takeLine(QByteArray &input, QByteArray &line, qint64 limit)
{
    const qsizetype end = input.indexOf('\n');
    const qsizetype taken = end < 0 ? input.size() : end + 1;
    // The limit counts the partial line held so far plus everything up to and including the
    // newline, so a line split across reads is held to it whole.
    if (m_line.size() + taken > limit) {
        if (m_state == State::StatusLine || m_state == State::Headers) {
            m_headersTooLarge = true;
            fail(ProtocolFailure, tr("The answer's headers are too large"));
        } else {
            fail(ProtocolFailure, tr("The answer's chunked framing is invalid"));
        }
        return false;
    }
    m_line += input.first(taken);
    input.remove(0, taken);
    // A partial line stays in m_line until the next read; false here is not a failure, and parse
    // tells the cases apart by error().
    if (end < 0)
        return false;
    if (m_state == State::StatusLine || m_state == State::Headers)
        m_headerBytes += m_line.size();
    line = std::exchange(m_line, {});
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    return true;
}

bool InterimSkippingReply::parse(QByteArray &input)
{
    while (!input.isEmpty() && m_state != State::Done) {
        QByteArray line;
        switch (m_state) {
        case State::StatusLine:
        case State::Headers:
            // A line holds its end too; the last one may end with the total.
            if (!takeLine(input, line, qMin(m_limits.line + 2, m_limits.total - m_headerBytes)))
                break;
            // Checked before a new field is taken: folded lines and the empty line ending the
            // headers do not count, so with a count of 100 the 101st field fails.
            if (m_state == State::Headers && !line.isEmpty() && !line.startsWith(' ') && !line.startsWith('\t')
                && m_headers.size() >= m_limits.count) {
                m_headersTooLarge = true;
                fail(ProtocolFailure, tr("The answer's headers are too large"));
                return false;
            }
            if (m_state == State::StatusLine ? !takeStatusLine(line) : !takeHeaderLine(line))
                return false;
            break;
        case State::Body:
            takeBody(input, m_left);
            // The body ended; parse reports success, and readSocket then completes the reply.
            if (m_left == 0)
                return true; // what follows the body belongs to no answer of ours
            break;
        case State::ChunkSize: {
            if (!takeLine(input, line, kChunkLineLimit))
                break;
            bool ok = false;
            // Chunk extensions after ';' are ignored: "1a;x=y" gives 26 bytes.
            const qint64 size = line.left(line.indexOf(';')).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                fail(ProtocolFailure, tr("The answer's chunked framing is invalid"));
                return false;
            }
            m_left = size;
            m_state = size == 0 ? State::Trailers : State::ChunkData;
            break;
        }
        case State::ChunkData:
            takeBody(input, m_left);
            if (m_left == 0)
                m_state = State::ChunkEnd;
            break;
        case State::ChunkEnd:
            if (!takeLine(input, line, kChunkLineLimit))
                break;
            if (!line.isEmpty()) {
                fail(ProtocolFailure, tr("The answer's chunked framing is invalid"));
                return false;
            }
            m_state = State::ChunkSize;
            break;
        case State::Trailers:
            if (!takeLine(input, line, kChunkLineLimit))
                break;
            // Trailer lines are read and dropped; the empty line ends the answer.
            if (line.isEmpty()) {
                complete();
                return true;
            }
            break;
        case State::Done:
            break;
        }
    }
    // True when input ran out in mid-line, false after any fail.
    return error() == NoError;
}

bool InterimSkippingReply::takeStatusLine(const QByteArray &line)
{
    // "HTTP/1.1 200 OK"
    const QList<QByteArray> parts = line.split(' ');
    bool ok = false;
    // The status must be exactly three digits: "HTTP/1.1 200 OK" gives 200, and the reason phrase
    // starts after 8 + 3 + 2 characters, giving "OK".
    const int status = parts.size() >= 2 && parts[1].size() == 3 ? parts[1].toInt(&ok) : 0;
    if (!line.startsWith("HTTP/") || !ok || status < 100) {
        fail(ProtocolFailure, tr("The server's answer has no valid status line"));
        return false;
    }
    m_status = status;
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                 QString::fromLatin1(line.mid(parts[0].size() + parts[1].size() + 2)));
    // Headers of an interim answer do not carry over to the next one.
    m_headers.clear();
    m_state = State::Headers;
    return true;
}

bool InterimSkippingReply::takeHeaderLine(const QByteArray &line)
{
    if (line.isEmpty()) {
        // An interim answer ends here; the final one is still to come.
        if (isInterim(m_status))
            m_state = State::StatusLine;
        else
            headersComplete();
        return error() == NoError;
    }
    // A folded line with no field before it falls through and is kept only if it holds a colon.
    if ((line.startsWith(' ') || line.startsWith('\t')) && !m_headers.isEmpty()) {
        m_headers.last().second += ' ' + line.trimmed(); // a folded line continues the last one
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    // A line without a colon, or starting with one, is dropped.
    if (colon > 0)
        m_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return true;
}

void InterimSkippingReply::headersComplete()
{
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_status);
    for (const auto &[name, value] : std::as_const(m_headers)) {
        // Repeated fields are one list, as HTTP defines them.
        setRawHeader(name, hasRawHeader(name) ? rawHeader(name) + ", " + value : value);
    }
    emit metaDataChanged();
    if (m_state == State::Done) // aborted by a reader of the headers
        return;

    const QVariant length = header(QNetworkRequest::ContentLengthHeader);
    // A redirect without Location is read as an ordinary answer, body included.
    if (hasNoBody(m_status) || (isRedirect(m_status) && hasRawHeader("Location"))) {
        complete(); // a redirect is the caller's to follow; its body is of no use
    } else if (isChunked(rawHeader("Transfer-Encoding"))) {
        m_state = State::ChunkSize;
    } else if (length.isValid() && length.toLongLong() >= 0) {
        m_left = length.toLongLong();
        m_state = State::Body;
        if (m_left == 0)
            complete();
    } else {
        // With m_left at -1 takeBody takes all input, and only the close of the connection
        // completes the answer.
        m_left = -1; // to the close of the connection
        m_state = State::Body;
    }
}

void InterimSkippingReply::takeBody(QByteArray &input, qint64 length)
{
    const qint64 count = length < 0 ? input.size() : qMin<qint64>(length, input.size());
    m_body += input.first(count);
    input.remove(0, count);
    // Keeps -1 as it is for a body read to the close.
    if (m_left > 0)
        m_left -= count;
}

void InterimSkippingReply::socketClosed()
{
    if (m_state == State::Done)
        return;
    // What the socket still holds comes first.
    if (m_socket->bytesAvailable() > 0) {
        readSocket();
        return;
    }
    // A close ends an answer well only when its body is delimited by the close; a close during the
    // headers, a fixed-length body or a chunk fails.
    if (m_state == State::Body && m_left < 0)
        complete();
    else
        fail(RemoteHostClosedError, tr("Connection closed"));
}

void InterimSkippingReply::fail(NetworkError error, const QString &text)
{
    if (m_state == State::Done)
        return;
    // Done comes first, so any handler reached from the socket's abort or from the emitted signals
    // finds Done and returns.
    m_state = State::Done;
    m_transferTimer.stop();
    m_socket->abort();
    setError(error, text);
    emit errorOccurred(error);
    setFinished(true);
    emit finished();
}

void InterimSkippingReply::complete()
{
    if (m_state == State::Done)
        return;
    m_state = State::Done;
    m_transferTimer.stop();
    // Ends the connection as the head's Connection: close asks; any bytes after the answer are
    // never read.
    m_socket->abort(); // one answer per connection
    setFinished(true);
    emit finished();
}
