/*
 * Reads favorites.txt into Favorite records and renders those records as the My Favorites page.
 * parseList is lenient, skipping and warning rather than failing, and compose emits every parsed
 * record in list order.
 */
#include "FavoritesPage.h"

#include <QRegularExpression>
#include <QStringList>

namespace FavoritesPage {

QList<Favorite> parseList(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QList<Favorite> favorites;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Trimming also removes the carriage return of CR LF files.
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Runs of spaces or tabs count as one separator. Fields past the third are ignored, so a
        // path holding a blank would be split.
        const QStringList fields = trimmed.split(blanks, Qt::SkipEmptyParts);
        if (fields.size() < 3) {
            qWarning("favorites.txt: skipped a line with fewer than three fields: %s",
                     qPrintable(trimmed));
            continue;
        }
        favorites.append({fields.at(0), fields.at(1), fields.at(2)});
    }
    return favorites;
}

QByteArray compose(const QList<Favorite> &favorites)
{
    // The same count appears in the prose and in the "0 N 0" header: two favourites give "0 2 0".
    const QByteArray count = QByteArray::number(favorites.size());
    QByteArray page = "<!DOCTYPE html>\r\n<html>\r\n<head><title>My Favorites</title></head>\r\n"
                      "<body>\r\n<h1>My Favorites</h1>\r\n<p>" + count + " saved items.</p>\r\n"
                      "<!--start of data-->\n0 " + count + " 0\r\n";
    for (const Favorite &favorite : favorites)
        page += favorite.objectPath.toUtf8() + ' ' + favorite.iconPath.toUtf8() + ' '
                + favorite.pointer.toUtf8() + " \r\n";
    page += "<!--end of data-->\r\n</body>\r\n</html>\r\n";
    return page;
}

} // namespace FavoritesPage
