#pragma once

#include <QString>
#include <QtGlobal>

// Small text functions shared by the parsers. Positions are 16-bit where
// the formats say so.
namespace GeneralFunctions {

// The text after the last "." in upper case; "" without a dot. A "." beyond
// position 32,767 raises Overflow.
QString getExtension(const QString &s);

// True for a single character whose Windows-1252 code is 42 to 175.
bool isPrintable(const QString &c);
bool isPrintable(QChar c);

// False for an empty document or one that reports a 404 anywhere in it.
bool isValidPage(const QString &text);

// Keeps the lines (each with its line feed) whose first character is neither
// "#" nor "*" and is printable. Texts longer than 32,767 characters raise
// Overflow.
QString stripComments(const QString &text);

} // namespace GeneralFunctions
