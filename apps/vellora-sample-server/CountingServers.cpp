#include "CountingServers.h"

#include "RequestTap.h"

#include <QSslSocket>
#include <QTcpSocket>

CountingTcpServer::CountingTcpServer(std::function<void(QAbstractSocket *)> onAccepted, QObject *parent)
    : QTcpServer(parent), onAccepted(std::move(onAccepted))
{
}

void CountingTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    onAccepted(socket);
    new RequestTap(socket);
    addPendingConnection(socket);
}

CountingSslServer::CountingSslServer(std::function<void(QAbstractSocket *)> onAccepted, QObject *parent)
    : QSslServer(parent), onAccepted(std::move(onAccepted))
{
    // Emitted for every accepted socket before its handshake, long before the HTTP
    // server connects to it: the tap is first in line for its readyRead.
    connect(this, &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket *socket) {
        this->onAccepted(socket);
        new RequestTap(socket);
    });
}
