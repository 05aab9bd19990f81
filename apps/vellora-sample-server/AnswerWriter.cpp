#include "AnswerWriter.h"

#include "Compression.h"
#include "Garbage.h"
#include "LargeBody.h"
#include "Latin1Body.h"
#include "StreamWriter.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace AnswerWriter {
namespace {

// The interval of the slow and paced bodies. Paced ticks are precise timers, so
// a paced body never arrives sooner than its number of ticks allows.
constexpr int tickMs = 5;

bool connected(const QTcpSocket *socket)
{
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

void writeWhole(QTcpSocket *socket, const HttpAnswer &answer, const Request &request)
{
    QByteArray bytes = answer.head(answer.body.size(), request.keepAlive);
    if (!request.headOnly)
        bytes += answer.body;
    socket->write(bytes);
    if (!request.keepAlive)
        socket->disconnectFromHost();
}

// Drops the connection with a reset (RST) instead of the orderly close: a
// linger time of zero makes the system discard it at once. What was written
// before is handed to the system first; on 127.0.0.1 it reaches the client
// ahead of the reset.
void reset(QTcpSocket *socket)
{
    socket->flush();
    const linger atOnce{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &atOnce, sizeof atOnce);
    socket->abort();
}

enum class HangUp { Close, Reset };

// Announces the real length, sends about half and hangs up.
void writeHalfAndHangUp(QTcpSocket *socket, const HttpAnswer &answer, HangUp how)
{
    const qint64 announced = qMax<qint64>(answer.body.size(), 2);
    QByteArray bytes = answer.head(announced, true);
    bytes += answer.body.left(announced / 2);
    socket->write(bytes);
    if (how == HangUp::Reset)
        reset(socket);
    else
        socket->disconnectFromHost();
}

// A body whose end only the end of the connection marks (no length, no
// chunks), cut short by a reset: the client must not take the half for all.
void writeHalfUnannouncedAndReset(QTcpSocket *socket, const HttpAnswer &answer)
{
    QByteArray bytes = answer.head(std::nullopt, false);
    bytes += answer.body.left(qMax<qsizetype>(answer.body.size() / 2, 1));
    socket->write(bytes);
    reset(socket);
}

// The whole answer, announced with its own length and then with half of it:
// a client that believes the second takes a part for the whole.
void writeConflictingLengths(QTcpSocket *socket, const HttpAnswer &answer, const Request &request)
{
    HttpAnswer announcedTwice = answer;
    announcedTwice.extraHeaders.append(
        {QByteArrayLiteral("Content-Length"), QByteArray::number(answer.body.size() / 2)});
    QByteArray bytes = announcedTwice.head(answer.body.size(), false);
    if (!request.headOnly)
        bytes += answer.body;
    socket->write(bytes);
    socket->disconnectFromHost();
}

// Headers, then one byte at a time until the client goes away. The body is chunked:
// it has no length and no end, and a close before the last chunk is an error to the
// client, not the end of a complete answer.
void writeEndlessly(QTcpSocket *socket, const HttpAnswer &answer)
{
    HttpAnswer endless = answer;
    endless.extraHeaders.append({QByteArrayLiteral("Transfer-Encoding"), QByteArrayLiteral("chunked")});
    socket->write(endless.head(std::nullopt, false));
    const QByteArray source = answer.body.isEmpty() ? QByteArrayLiteral(".") : answer.body;
    auto *timer = new QTimer(socket); // dies with the connection
    QPointer<QTcpSocket> guarded(socket);
    qsizetype next = 0;
    QObject::connect(timer, &QTimer::timeout, socket, [guarded, timer, source, next]() mutable {
        if (!connected(guarded)) {
            timer->stop();
            return;
        }
        guarded->write("1\r\n" + source.mid(next % source.size(), 1) + "\r\n");
        ++next;
    });
    timer->start(tickMs);
}

// Headers, then the real body in chunks of `bytesPerTick`, one chunk a tick, then
// the last chunk. Chunked, so the client learns the body's size only at its end.
void writePaced(QTcpSocket *socket, const HttpAnswer &answer, int bytesPerTick)
{
    HttpAnswer paced = answer;
    paced.extraHeaders.append({QByteArrayLiteral("Transfer-Encoding"), QByteArrayLiteral("chunked")});
    socket->write(paced.head(std::nullopt, false));
    auto *timer = new QTimer(socket); // dies with the connection
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QTcpSocket> guarded(socket);
    const QByteArray body = answer.body;
    qsizetype next = 0;
    QObject::connect(timer, &QTimer::timeout, socket, [guarded, timer, body, bytesPerTick, next]() mutable {
        if (!connected(guarded)) {
            timer->stop();
            return;
        }
        if (next >= body.size()) {
            timer->stop();
            guarded->write("0\r\n\r\n");
            guarded->disconnectFromHost();
            return;
        }
        const QByteArray piece = body.mid(next, bytesPerTick);
        guarded->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        next += piece.size();
    });
    timer->start(tickMs);
}

// What a compressed answer's Flaw::Bomb inflates to.
constexpr int bombMebibytes = 1024;
// The size of the pieces of the streamed answers.
constexpr qint64 pieceBytes = 64 * 1024;

QByteArray spoiltStream(const QByteArray &body, const Fault &fault)
{
    if (fault.flaw == Fault::Flaw::Bomb)
        return Compression::zeroBomb(fault.encoding, bombMebibytes);
    QByteArray stream = Compression::compress(body, fault.encoding);
    switch (fault.flaw) {
    case Fault::Flaw::Cut:
        stream.truncate(stream.size() / 2);
        break;
    case Fault::Flaw::TrailingJunk:
        stream += QByteArrayLiteral("trailing bytes that belong to no stream");
        break;
    case Fault::Flaw::BadChecksum:
        // gzip ends in the CRC-32 and the length, the zlib format in the Adler-32.
        stream[stream.size() - (fault.encoding == "deflate" ? 4 : 8)] ^= 0x01;
        break;
    case Fault::Flaw::None:
    case Fault::Flaw::Unasked:
    case Fault::Flaw::CloseMidBody:
    case Fault::Flaw::Bomb:
        break;
    }
    return stream;
}

// Whether an Accept-Encoding header accepts `encoding` (or any, "*"), unless with q=0.
bool accepts(const QByteArray &acceptEncoding, const QByteArray &encoding)
{
    for (const QByteArray &item : acceptEncoding.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray coding = parts.first().trimmed().toLower();
        double quality = 1;
        for (const QByteArray &parameter : parts.mid(1)) {
            if (parameter.trimmed().startsWith("q="))
                quality = parameter.trimmed().mid(2).toDouble();
        }
        if ((coding == encoding || coding == "*") && quality > 0)
            return true;
    }
    return false;
}

void writeCompressed(QTcpSocket *socket, const HttpAnswer &normal, const Fault &fault, const Request &request)
{
    // A well-behaved server compresses only what the client accepts.
    if (fault.flaw == Fault::Flaw::None && !accepts(request.acceptEncoding, fault.encoding)) {
        writeWhole(socket, normal, request);
        return;
    }
    HttpAnswer compressed = normal;
    compressed.body = spoiltStream(normal.body, fault);
    compressed.extraHeaders.append({QByteArrayLiteral("Content-Encoding"), fault.encoding});
    if (fault.flaw == Fault::Flaw::CloseMidBody)
        writeHalfAndHangUp(socket, compressed, HangUp::Close);
    else
        writeWhole(socket, compressed, request);
}

const QByteArray earlyHintsAnswer = "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n";

// An interim answer with a hint, then the normal answer.
void writeEarlyHints(QTcpSocket *socket, const HttpAnswer &normal, const Request &request)
{
    socket->write(earlyHintsAnswer);
    writeWhole(socket, normal, request);
}

// Interim answers until the client leaves.
void writeEndlessHints(QTcpSocket *socket)
{
    StreamWriter::write(socket, [] { return earlyHintsAnswer.repeated(1024); }, StreamWriter::AtEnd::Close);
}

StreamWriter::AtEnd atEndOf(const Request &request)
{
    return request.keepAlive ? StreamWriter::AtEnd::KeepOpen : StreamWriter::AtEnd::Close;
}

// A status line, then header lines of about 1 KiB each until the client leaves.
void writeEndlessHeaders(QTcpSocket *socket)
{
    socket->write("HTTP/1.1 200 OK\r\nServer: vellora-sample-server\r\n");
    qint64 line = 0;
    StreamWriter::write(socket, [line]() mutable {
        QByteArray piece;
        while (piece.size() < pieceBytes)
            piece += "X-Filler-" + QByteArray::number(++line) + ": " + QByteArray(1000, 'f') + "\r\n";
        return piece;
    }, StreamWriter::AtEnd::Close);
}

// A status line and header lines of about 1 KiB, one byte a tick, without
// end: bytes keep arriving, too few, and no header line ends for a long time.
void writeSlowHeaders(QTcpSocket *socket)
{
    const QByteArray start = "HTTP/1.1 200 OK\r\nServer: vellora-sample-server\r\n";
    auto *timer = new QTimer(socket); // dies with the connection
    QPointer<QTcpSocket> guarded(socket);
    QByteArray pending = start;
    qint64 line = 0;
    QObject::connect(timer, &QTimer::timeout, socket, [guarded, timer, pending, line]() mutable {
        if (!connected(guarded)) {
            timer->stop();
            return;
        }
        if (pending.isEmpty())
            pending = "X-Slow-" + QByteArray::number(++line) + ": " + QByteArray(1000, 's') + "\r\n";
        guarded->write(pending.left(1));
        pending.remove(0, 1);
    });
    timer->start(tickMs);
}

// The normal answer with one more header line, of `size` bytes, before the
// empty line that ends the headers.
void writeHugeHeader(QTcpSocket *socket, const HttpAnswer &normal, qint64 size, const Request &request)
{
    QByteArray head = normal.head(normal.body.size(), request.keepAlive);
    head.chop(2); // the empty line comes after the huge one
    socket->write(head + "X-Huge: ");
    const QByteArray rest = "\r\n\r\n" + (request.headOnly ? QByteArray() : normal.body);
    qint64 left = size;
    bool restSent = false;
    StreamWriter::write(socket, [left, rest, restSent]() mutable {
        if (left > 0) {
            const qint64 length = qMin(left, pieceBytes);
            left -= length;
            return QByteArray(length, 'h');
        }
        if (restSent)
            return QByteArray();
        restSent = true;
        return rest;
    }, atEndOf(request));
}

// The normal answer with header lines "X-Large-N: lll..." of 64 KiB each
// (the last one shorter), `size` bytes in all, before the empty line.
void writeLargeHeaders(QTcpSocket *socket, const HttpAnswer &normal, qint64 size, const Request &request)
{
    QByteArray head = normal.head(normal.body.size(), request.keepAlive);
    head.chop(2); // the empty line comes after the large ones
    QByteArray lines;
    for (int line = 1; lines.size() < size; ++line) {
        const QByteArray name = "X-Large-" + QByteArray::number(line) + ": ";
        const qint64 length = qMin<qint64>(pieceBytes, size - lines.size());
        const qint64 valueLength = qMax<qint64>(length - name.size() - 2, 1);
        lines += name + QByteArray(valueLength, 'l') + "\r\n";
    }
    socket->write(head + lines + "\r\n" + (request.headOnly ? QByteArray() : normal.body));
    if (!request.keepAlive)
        socket->disconnectFromHost();
}

// 200 with a body of `size` bytes of LargeBody, made piece by piece as the
// client takes them.
void writeLargeBody(QTcpSocket *socket, const HttpAnswer &normal, qint64 size, const Request &request)
{
    const HttpAnswer answer = HttpAnswer::ok({}, normal.status == 200 ? normal.contentType
                                                                       : QByteArrayLiteral("text/plain"));
    socket->write(answer.head(size, request.keepAlive));
    qint64 sent = request.headOnly ? size : 0;
    StreamWriter::write(socket, [sent, size]() mutable {
        const qint64 length = qMin(size - sent, pieceBytes);
        const QByteArray piece = LargeBody::piece(sent, length);
        sent += length;
        return piece;
    }, atEndOf(request));
}

// The normal answer with its body lengthened by spaces to `size` bytes (a
// longer body stays as it is), the spaces made piece by piece as the client
// takes them. Trailing white space leaves a text document what it was.
void writePadded(QTcpSocket *socket, const HttpAnswer &normal, qint64 size, const Request &request)
{
    const qint64 length = qMax<qint64>(size, normal.body.size());
    socket->write(normal.head(length, request.keepAlive));
    if (request.headOnly) {
        if (!request.keepAlive)
            socket->disconnectFromHost();
        return;
    }
    socket->write(normal.body);
    qint64 left = length - normal.body.size();
    StreamWriter::write(socket, [left]() mutable {
        const qint64 piece = qMin(left, pieceBytes);
        left -= piece;
        return QByteArray(piece, ' ');
    }, atEndOf(request));
}

} // namespace

bool willAnswer(const QTcpSocket *socket, const std::optional<Fault> &fault)
{
    return connected(socket) && !(fault && fault->kind == Fault::Kind::Silent);
}

void write(QTcpSocket *socket, const HttpAnswer &normal, const std::optional<Fault> &fault,
           const Request &request)
{
    if (!connected(socket))
        return;
    if (!fault || fault->kind == Fault::Kind::Delay || fault->kind == Fault::Kind::Hold) {
        writeWhole(socket, normal, request);
        return;
    }
    switch (fault->kind) {
    case Fault::Kind::EmptyBody:
        writeWhole(socket, HttpAnswer::ok({}, normal.contentType), request);
        break;
    case Fault::Kind::Status:
        writeWhole(socket, HttpAnswer::errorPage(fault->status), request);
        break;
    case Fault::Kind::Body:
        writeWhole(socket, HttpAnswer::ok(fault->bytes, fault->contentType), request);
        break;
    case Fault::Kind::Redirect:
        writeWhole(socket, HttpAnswer::redirect(fault->location), request);
        break;
    case Fault::Kind::RedirectLoop:
        writeWhole(socket, HttpAnswer::redirect(request.target), request);
        break;
    case Fault::Kind::CloseMidBody:
        writeHalfAndHangUp(socket, normal, HangUp::Close);
        break;
    case Fault::Kind::ResetMidBody:
        writeHalfAndHangUp(socket, normal, HangUp::Reset);
        break;
    case Fault::Kind::Reset:
        reset(socket);
        break;
    case Fault::Kind::UnannouncedReset:
        writeHalfUnannouncedAndReset(socket, normal);
        break;
    case Fault::Kind::ConflictingLengths:
        writeConflictingLengths(socket, normal, request);
        break;
    case Fault::Kind::Garbage:
        writeWhole(socket, HttpAnswer::ok(Garbage::bytes(fault->size), normal.contentType), request);
        break;
    case Fault::Kind::InvalidUtf8: {
        HttpAnswer mislabelled = normal;
        mislabelled.body = Latin1Body::fromUtf8(normal.body);
        writeWhole(socket, mislabelled, request);
        break;
    }
    case Fault::Kind::SlowBody:
        writeEndlessly(socket, normal);
        break;
    case Fault::Kind::PacedBody:
        writePaced(socket, normal, fault->bytesPerTick);
        break;
    case Fault::Kind::Compressed:
        writeCompressed(socket, normal, *fault, request);
        break;
    case Fault::Kind::Challenge:
        if (request.authorized) {
            writeWhole(socket, normal, request);
        } else {
            HttpAnswer challenge = HttpAnswer::errorPage(401);
            challenge.extraHeaders.append({QByteArrayLiteral("WWW-Authenticate"), QByteArrayLiteral("Basic realm=\"Vellora\"")});
            writeWhole(socket, challenge, request);
        }
        break;
    case Fault::Kind::EarlyHints:
        writeEarlyHints(socket, normal, request);
        break;
    case Fault::Kind::EndlessHints:
        writeEndlessHints(socket);
        break;
    case Fault::Kind::EndlessHeaders:
        writeEndlessHeaders(socket);
        break;
    case Fault::Kind::SlowHeaders:
        writeSlowHeaders(socket);
        break;
    case Fault::Kind::HugeHeader:
        writeHugeHeader(socket, normal, fault->size, request);
        break;
    case Fault::Kind::LargeHeaders:
        writeLargeHeaders(socket, normal, fault->size, request);
        break;
    case Fault::Kind::LargeBody:
        writeLargeBody(socket, normal, fault->size, request);
        break;
    case Fault::Kind::Padded:
        writePadded(socket, normal, fault->size, request);
        break;
    case Fault::Kind::Raw:
        socket->write(fault->bytes);
        socket->disconnectFromHost();
        break;
    case Fault::Kind::Silent: // the client waits until it gives up
    case Fault::Kind::Delay:
    case Fault::Kind::Hold:
        break;
    }
}

} // namespace AnswerWriter
