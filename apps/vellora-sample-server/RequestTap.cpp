/*
 * Keeps a copy of the bytes a connection delivers, without consuming them, so the HTTP server can
 * still read them. The constructor parents the tap to the socket and hooks readyRead; of() finds
 * it again from the socket. For each request the server handles, takeRequestLine() removes one
 * complete request from the copy and returns its target and version.
 */
#include "RequestTap.h"

#include <QTcpSocket>

RequestTap::RequestTap(QTcpSocket *socket)
    : QObject(socket), socket(socket)
{
    connect(socket, &QTcpSocket::readyRead, this, &RequestTap::peekArrivedBytes);
}

RequestTap *RequestTap::of(QTcpSocket *socket)
{
    return socket ? socket->findChild<RequestTap *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void RequestTap::peekArrivedBytes()
{
    const QByteArray arrived = socket->peek(socket->bytesAvailable());
    // Inside an open transaction the peek holds only bytes not yet copied, so they are appended;
    // otherwise it already starts at the first unhandled request and replaces the copy.
    if (socket->isTransactionStarted())
        stream += arrived;
    else
        stream = arrived;
}

RequestTap::RequestLine RequestTap::takeRequestLine()
{
    const qsizetype headEnd = stream.indexOf("\r\n\r\n");
    // Nothing is removed until the blank line ending the headers has arrived.
    if (headEnd < 0)
        return {};
    const QByteArray head = stream.left(headEnd);
    const qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArray requestLine = lineEnd >= 0 ? head.left(lineEnd) : head;

    // A request body (rare for this server) must be skipped to find the next request.
    qint64 bodyLength = 0;
    const QList<QByteArray> lines = head.split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        // The last Content-Length header wins; a negative or unparsable value gives 0.
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
            bodyLength = qMax<qint64>(0, line.mid(colon + 1).trimmed().toLongLong());
    }
    // Example: a 40-byte head and "Content-Length: 3" remove 40 + 4 + 3 = 47 bytes; qMin keeps the
    // removal within the copy when the body has not all arrived.
    stream.remove(0, qMin<qint64>(stream.size(), headEnd + 4 + bodyLength));

    const QList<QByteArray> parts = requestLine.split(' ');
    // A request line without a space is still removed, but yields a null target.
    if (parts.size() < 2)
        return {};
    return {QString::fromUtf8(parts.at(1)), parts.value(2).trimmed()};
}
