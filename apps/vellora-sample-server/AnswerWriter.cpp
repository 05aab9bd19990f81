#include "AnswerWriter.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace AnswerWriter {
namespace {

// The interval of the slow and paced bodies. Paced ticks are precise timers, so
// a paced body never arrives sooner than its number of ticks allows.
constexpr int tickMs = 5;

bool connected(QTcpSocket *socket)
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

// Announces the real length, sends about half and hangs up.
void writeHalfAndClose(QTcpSocket *socket, const HttpAnswer &answer)
{
    const qint64 announced = qMax<qint64>(answer.body.size(), 2);
    QByteArray bytes = answer.head(announced, true);
    bytes += answer.body.left(announced / 2);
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

} // namespace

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
    case Fault::Kind::CloseMidBody:
        writeHalfAndClose(socket, normal);
        break;
    case Fault::Kind::SlowBody:
        writeEndlessly(socket, normal);
        break;
    case Fault::Kind::PacedBody:
        writePaced(socket, normal, fault->bytesPerTick);
        break;
    case Fault::Kind::Delay:
    case Fault::Kind::Hold:
        break;
    }
}

} // namespace AnswerWriter
