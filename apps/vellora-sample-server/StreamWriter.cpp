#include "StreamWriter.h"

#include <QTcpSocket>

namespace StreamWriter {
namespace {

// Pieces are topped up while less than this waits in the socket's buffer.
constexpr qint64 kLowWater = 256 * 1024;

// Lives as a child of its socket, so it goes when the connection does.
class Pump : public QObject
{
public:
    Pump(QTcpSocket *socket, NextPiece next, AtEnd atEnd)
        : QObject(socket), m_socket(socket), m_next(std::move(next)), m_atEnd(atEnd)
    {
        connect(socket, &QTcpSocket::bytesWritten, this, &Pump::topUp);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }

    void topUp()
    {
        while (!m_done && m_socket->state() == QAbstractSocket::ConnectedState
               && m_socket->bytesToWrite() < kLowWater) {
            const QByteArray piece = m_next();
            if (piece.isEmpty()) {
                m_done = true;
                if (m_atEnd == AtEnd::Close)
                    m_socket->disconnectFromHost();
                deleteLater();
                return;
            }
            m_socket->write(piece);
        }
    }

private:
    QTcpSocket *m_socket;
    NextPiece m_next;
    AtEnd m_atEnd;
    bool m_done = false;
};

} // namespace

void write(QTcpSocket *socket, NextPiece next, AtEnd atEnd)
{
    auto *pump = new Pump(socket, std::move(next), atEnd);
    pump->topUp();
}

} // namespace StreamWriter
