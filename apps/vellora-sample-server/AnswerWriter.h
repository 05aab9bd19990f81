#pragma once

#include "Fault.h"
#include "HttpAnswer.h"

#include <optional>

class QTcpSocket;

// Writes answers straight to a connection, including the broken ones of a Fault.
namespace AnswerWriter {

struct Request
{
    bool keepAlive = true; // the client will send further requests on this connection
    bool headOnly = false; // HEAD: headers without the body
    QByteArray acceptEncoding; // the request's Accept-Encoding header
    bool authorized = false;   // the request carries an Authorization header
    QString target;            // the key faults are chosen by, where a redirect loop leads back to
};

// Whether write() will answer: not when the client has left, nor when the
// fault is to say nothing.
bool willAnswer(const QTcpSocket *socket, const std::optional<Fault> &fault);

// Writes `normal`, or what `fault` makes of it, and closes the connection when it
// is not kept alive. A delay or hold fault only postpones the call, so it writes `normal`;
// a silent one writes nothing.
void write(QTcpSocket *socket, const HttpAnswer &normal, const std::optional<Fault> &fault,
           const Request &request);

} // namespace AnswerWriter
