#include "AnswerWriter.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace AnswerWriter {
namespace {

constexpr int slowByteIntervalMs = 5;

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
    timer->start(slowByteIntervalMs);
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
    case Fault::Kind::Delay:
    case Fault::Kind::Hold:
        break;
    }
}

} // namespace AnswerWriter
