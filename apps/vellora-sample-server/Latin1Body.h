#pragma once

#include <QByteArray>

// The body of Fault::invalidUtf8: UTF-8 text as a server sends it that
// writes Latin-1 but labels it UTF-8. Each character from U+0080 to U+00FF
// (two bytes in UTF-8) becomes its one Latin-1 byte, which on its own is no
// UTF-8; every other byte stays as it is, so bytes that are not such text
// pass unchanged but for the pairs that look like those characters.
namespace Latin1Body {

QByteArray fromUtf8(const QByteArray &body);

} // namespace Latin1Body
