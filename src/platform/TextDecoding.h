#pragma once

#include <QByteArray>
#include <QString>

// How text answers from the server become QStrings, and how a character is
// judged by its code in the Windows-1252 code page that the server's formats
// were written for.
namespace TextDecoding {

// By the charset named in a Content-Type header when Qt knows it; else as
// UTF-8 when the bytes are valid UTF-8; else as Windows-1252. The text is
// always well-formed: a surrogate without its partner (possible in UTF-16
// and UTF-32 answers) becomes U+FFFD.
QString decode(const QByteArray &bytes, const QByteArray &contentType = {});

QString fromWindows1252(const QByteArray &bytes);

// The character's code in Windows-1252; characters outside it count as "?" (63).
int windows1252Code(QChar c);

} // namespace TextDecoding
