#pragma once

#include <QByteArray>

// The body of Fault::largeBody, made piece by piece as it is sent: lines of
// 63 lower-case letters, each line a letter further on than the one before,
// so the same offset always holds the same byte and text readers take it too.
namespace LargeBody {

QByteArray piece(qint64 offset, qint64 length);

} // namespace LargeBody
