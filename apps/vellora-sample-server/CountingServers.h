#pragma once

#include <QSslServer>
#include <QTcpServer>

#include <functional>

class QAbstractSocket;

// Listening servers that report every accepted connection and put a RequestTap on
// every socket before the HTTP server sees it.
class CountingTcpServer : public QTcpServer
{
public:
    CountingTcpServer(std::function<void(QAbstractSocket *)> onAccepted, QObject *parent);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    std::function<void(QAbstractSocket *)> onAccepted;
};

class CountingSslServer : public QSslServer
{
public:
    CountingSslServer(std::function<void(QAbstractSocket *)> onAccepted, QObject *parent);

private:
    std::function<void(QAbstractSocket *)> onAccepted;
};
