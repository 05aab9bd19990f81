#pragma once

#include <QString>
#include <QtGlobal>

// The My Favorites page as the server writes it: a data section between the
// start and end markers; in it a header "status count third" ended by a line
// feed, then one favourite a line: object path, icon path and record pointer,
// each followed by a blank. These functions only read text: they raise the
// numbered errors that the loader shows and touch nothing else.
//
// Positions count from 1, as the page format does.
namespace FavoritesFormat {

// From the first printable character after the start marker up to the end
// marker; empty when there is no such section.
QString extractData(const QString &page);

// What the first two numbers of the header tell.
struct Header
{
    qint32 count = 0;       // the number of favourites announced
    qsizetype countEnd = 0; // the position of the blank after the count
};

// The status and the count. A status other than 0 is raised as it is; a
// count of 0 raises NoFavorites; a header that is not two numbers each
// followed by a blank raises TypeMismatch.
Header readHeader(const QString &data);

// The favourite lines: the third number of the header is checked (else
// TypeMismatch), then from the first printable character after the header up
// to, not including, the last character of the section. A section ending
// right after its header raises InvalidProcedureCall.
QString favoriteLines(const QString &data, const Header &header);

// The line that starts at `pos`; `end` receives the position of its line
// feed, or the size of the text for the last line, which thus loses its last
// character.
QString lineAt(const QString &favorites, qsizetype pos, qsizetype &end);

// One favourite line read.
struct Favorite
{
    QString objectPath;
    QString iconPath;
    QString pointer;
    QString alias; // the object path up to its second "/"
};

// Raises InvalidProcedureCall for a line with fewer than three blanks or an
// object path without a "/" after its first character.
Favorite readFavorite(const QString &line);

} // namespace FavoritesFormat
