#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkRequest;
class QTcpSocket;

// Small synchronous clients for the sample server's tests: the server runs on its
// own thread, so the test's thread may block while it waits for an answer.
namespace HttpProbe {

struct Answer
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // names in lower case
};

// GET through QNetworkAccessManager, waiting in a local event loop for the reply.
Answer get(QNetworkAccessManager &manager, const QString &url,
           const std::function<void(QNetworkRequest &)> &prepare = {});

// Reads a file of a data folder, e.g. fileBytes(root, "/catalog.txt").


// How a connection ended after a request: everything that arrived, and
// whether the server reset it (TCP RST) rather than closed it. Read through a
// plain socket: Qt reports a reset as an orderly close.
struct Ending
{
    QByteArray bytes;
    bool reset = false;
    bool closed = false; // an orderly close; neither: the guard ran out
};
Ending sendAndReadToEnd(quint16 port, const QByteArray &request);

// One raw HTTP/1.1 connection, for requests that a URL class would rewrite.
class RawConnection
{
public:
    explicit RawConnection(quint16 port);
    // An https connection that trusts only these certificates. It runs on the calling
    // thread, unlike QNetworkAccessManager's, whose TLS state may outlive a test.
    RawConnection(quint16 port, const QList<QSslCertificate> &trusted);
    ~RawConnection();

    // False when the connection (and for https its handshake) failed.
    bool isEncrypted() const;
    // Sends "GET <target> HTTP/1.1" with a Host header (and the extra header lines).
    void sendGet(const QByteArray &target, const QByteArray &extraHeaders = {});
    void send(const QByteArray &bytes);

    // Reads one answer: head, then as many body bytes as Content-Length announces,
    // or until the server closes when there is none. Empty status on failure.
    Answer readAnswer();
    // Reads until the server closes the connection; all that arrived.
    QByteArray readUntilClosed();
    // The next `count` bytes as they come, fewer when the server closes first.
    QByteArray readBytes(qint64 count);
    // What has arrived and not been read yet, without waiting for more.
    QByteArray arrived();
    bool isOpen() const;

private:
    bool fill(); // waits for more bytes; false when none will come
    QTcpSocket *socket;
    QByteArray buffer;
};

} // namespace HttpProbe
