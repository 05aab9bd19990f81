#pragma once

#include <QByteArray>

#include <functional>

class QTcpSocket;

// Writes a long stream to a connection no faster than the client reads it:
// the next piece goes out whenever the socket's own buffer runs low, so the
// server holds a few pieces of the stream at a time, however long it is.
namespace StreamWriter {

// The next piece of the stream; an empty piece ends it.
using NextPiece = std::function<QByteArray()>;

enum class AtEnd { KeepOpen, Close };

// Writes until the stream ends or the client goes away.
void write(QTcpSocket *socket, NextPiece next, AtEnd atEnd);

} // namespace StreamWriter
