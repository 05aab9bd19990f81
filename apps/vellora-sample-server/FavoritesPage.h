#pragma once

#include "DataSource.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace FavoritesPage {

// Reads favorites.txt: one favourite a line (object path, icon path, pointer,
// separated by blanks); blank lines and lines starting with "#" are skipped, and so
// are lines with fewer than three fields.
QList<Favorite> parseList(const QString &text);

// The My Favorites page: HTML around the data section, which holds the header
// "0 N 0" and one line "object icon pointer " per favourite. Every line ends in
// CR LF: the client drops the last character of the data section and of the last
// line, and with CR LF endings those are the line feed and the carriage return.
QByteArray compose(const QList<Favorite> &favorites);

} // namespace FavoritesPage
