#pragma once

#include <QByteArray>

// The body of Fault::garbage: bytes of every value in no order and no
// format, the same for the same length, so that a test can compare what a
// client kept with what was sent.
namespace Garbage {

QByteArray bytes(qint64 length);

} // namespace Garbage
