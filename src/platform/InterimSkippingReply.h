#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

class QTcpSocket;

// A GET read by the HTTP component's own HTTP/1.1 reader, which passes over
// interim answers (1xx, "103 Early Hints" say) to the final one. Qt 6.4
// passes over "100 Continue" only and takes any other interim answer for the
// final one, with the real answer left unread; the component then asks again
// through this reader.
//
// It behaves as the component expects of Qt's replies: the request's raw
// headers and transfer time-out apply, the read buffer size holds back the
// network, the final answer's status and headers are there at
// metaDataChanged, an answer of any status is no error, and abort() ends it
// with OperationCanceledError. It sends no credentials, reads one answer per
// connection (Connection: close), decodes no Content-Encoding and follows no
// redirect: a redirect ends it after its headers, for the caller to follow.
// Its headers are held to limits as they arrive (headersTooLarge()).
class InterimSkippingReply : public QNetworkReply
{
    Q_OBJECT
public:
    struct HeaderLimits
    {
        qint64 total = 0; // every header line, interim answers' included
        qint64 line = 0;  // one line, without its end
        int count = 0;    // the lines of one answer
    };

    InterimSkippingReply(const QNetworkRequest &request, const QNetworkProxy &proxy, const HeaderLimits &limits,
                         QObject *parent = nullptr);
    ~InterimSkippingReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

    bool headersTooLarge() const { return m_headersTooLarge; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    enum class State { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

    void connectSocket(const QNetworkProxy &proxy);
    QByteArray requestHead(bool absoluteForm, const QNetworkProxy &proxy) const;
    void readSocket();
    bool parse(QByteArray &input);
    bool takeLine(QByteArray &input, QByteArray &line, qint64 limit);
    bool takeStatusLine(const QByteArray &line);
    bool takeHeaderLine(const QByteArray &line);
    void headersComplete();
    void takeBody(QByteArray &input, qint64 length);
    void socketClosed();
    void fail(NetworkError error, const QString &text);
    void complete();

    QTcpSocket *m_socket = nullptr;
    QTimer m_transferTimer;
    HeaderLimits m_limits;
    qint64 m_headerBytes = 0;
    bool m_headersTooLarge = false;

    State m_state = State::StatusLine;
    QByteArray m_line; // a line that has not ended yet
    int m_status = 0;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qint64 m_left = -1; // body or chunk bytes still to come; -1: the body runs to the close
    QByteArray m_body;  // body bytes not read yet
};
