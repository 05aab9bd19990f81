#pragma once

#include <QSslServer>
#include <QTcpServer>

#include <functional>

// Listening servers that count accepted connections and put a RequestTap on every
// socket before the HTTP server sees it.
class CountingTcpServer : public QTcpServer
{
public:
    CountingTcpServer(std::function<void()> onAccepted, QObject *parent);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    std::function<void()> onAccepted;
};

class CountingSslServer : public QSslServer
{
public:
    CountingSslServer(std::function<void()> onAccepted, QObject *parent);

private:
    std::function<void()> onAccepted;
};
