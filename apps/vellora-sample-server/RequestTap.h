#pragma once

#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QString>

class QTcpSocket;

// Reads the request targets of one connection exactly as the client sent them.
//
// QHttpServerRequest::url() takes a target such as "//cgi-bin/getfavorites.exe" for
// an authority and loses "cgi-bin", so the server looks at the raw bytes itself: the
// tap is connected to readyRead before the HTTP server and peeks at what arrived.
// The HTTP server reads inside a transaction: while one is open, the peeked bytes
// are new; when none is open, the buffer starts at the first request not yet handled.
class RequestTap : public QObject
{
    Q_OBJECT

public:
    explicit RequestTap(QTcpSocket *socket);

    struct RequestLine
    {
        QString target;     // null when no complete request was seen
        QByteArray version; // e.g. "HTTP/1.1"
    };

    // The request line of the next complete request, removing that request from the
    // stream.
    RequestLine takeRequestLine();

    static RequestTap *of(QTcpSocket *socket);

private:
    void peekArrivedBytes();

    QTcpSocket *socket;
    QByteArray stream; // from the first request the server has not handled yet
};
