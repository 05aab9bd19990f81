// The helpers below keep the page format's 1-based positions so that the
// cut-off rules (the dropped last characters) read as they are meant.

#include "core/FavoritesFormat.h"

#include "platform/ErrorRaising.h"
#include "platform/GeneralFunctions.h"

namespace {

const QString kStartMarker = QStringLiteral("<!--start of data-->");
const QString kEndMarker = QStringLiteral("<!--end of data-->");

const QString kNoFavorites
    = QStringLiteral("There are no items saved in My Favorites for the specified server URL.");

// 1-based position of `needle` in `text` from position `start`; 0 when absent.
qsizetype instr(qsizetype start, const QString &text, const QString &needle,
                Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    if (start < 1 || start > text.size())
        return 0;
    return text.indexOf(needle, start - 1, cs) + 1;
}

// `length` characters from 1-based position `start`; a negative length is
// the caller's failure, never "the rest of the text".
QString mid(const QString &text, qsizetype start, qsizetype length)
{
    if (length < 0)
        raiseError(ErrorNumber::InvalidProcedureCall);
    return text.mid(start - 1, length);
}

bool isPrintableAt(const QString &text, qsizetype position)
{
    return GeneralFunctions::isPrintable(text.at(position - 1));
}

[[noreturn]] void raiseMalformedHeader()
{
    raiseError(ErrorNumber::TypeMismatch, QStringLiteral("The My Favorites page from the server has an invalid header."));
}

// A whole number of the page's header; surrounding blanks (and the carriage
// return of a CR LF ending) are tolerated.
qint32 headerInteger(const QString &text)
{
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        raiseMalformedHeader();
    return value;
}

} // namespace

namespace FavoritesFormat {

QString extractData(const QString &page)
{
    // Without a start marker the search goes on from position 20, as if the
    // marker stood at position 0.
    const qsizetype start = instr(1, page, kStartMarker, Qt::CaseInsensitive);
    qsizetype p = start + kStartMarker.size();
    const qsizetype end = instr(p, page, kEndMarker, Qt::CaseInsensitive);
    while (p <= page.size() && !isPrintableAt(page, p))
        ++p;
    if (end - p < 0)
        return {};
    return mid(page, p, end - p);
}

Header readHeader(const QString &data)
{
    const qsizetype space1 = instr(1, data, QStringLiteral(" "));
    if (space1 == 0)
        raiseMalformedHeader();
    const qint32 status = headerInteger(mid(data, 1, space1 - 1));
    if (status != 0)
        raiseError(status, QStringLiteral("The server reported error ") + QString::number(status) + QStringLiteral("."));
    const qsizetype space2 = instr(space1 + 1, data, QStringLiteral(" "));
    if (space2 == 0)
        raiseMalformedHeader();
    const qint32 count = headerInteger(mid(data, space1 + 1, space2 - space1 - 1));
    if (count == 0)
        raiseError(ErrorNumber::NoFavorites, kNoFavorites);
    return {count, space2};
}

QString favoriteLines(const QString &data, const Header &header)
{
    const qsizetype space2 = header.countEnd;
    const qsizetype lineFeed = instr(space2 + 1, data, QStringLiteral("\n"));
    if (lineFeed == 0)
        raiseMalformedHeader();
    headerInteger(mid(data, space2 + 1, lineFeed - space2 - 1));

    qsizetype first = lineFeed + 1;
    while (first <= data.size() && !isPrintableAt(data, first))
        ++first;
    if (data.size() - first < 0)
        raiseError(ErrorNumber::InvalidProcedureCall, QStringLiteral("The My Favorites page holds no favourites after its header."));
    return mid(data, first, data.size() - first);
}

QString lineAt(const QString &favorites, qsizetype pos, qsizetype &end)
{
    end = instr(pos, favorites, QStringLiteral("\n"));
    if (end == 0)
        end = favorites.size();
    return mid(favorites, pos, end - pos);
}

Favorite readFavorite(const QString &line)
{
    const QString space = QStringLiteral(" ");
    const qsizetype space1 = instr(1, line, space);
    const qsizetype space2 = instr(space1 + 1, line, space);
    const qsizetype space3 = instr(space2 + 1, line, space);
    if (space1 == 0 || space2 == 0 || space3 == 0)
        raiseError(ErrorNumber::InvalidProcedureCall, QStringLiteral("A favourite line has fewer than three fields."));
    Favorite favorite;
    favorite.objectPath = mid(line, 1, space1 - 1);
    favorite.iconPath = mid(line, space1 + 1, space2 - space1 - 1);
    favorite.pointer = mid(line, space2 + 1, space3 - space2 - 1);

    const qsizetype slash = instr(2, favorite.objectPath, QStringLiteral("/"));
    if (slash == 0)
        raiseError(ErrorNumber::InvalidProcedureCall, QStringLiteral("A favourite's object path has no collection alias."));
    favorite.alias = mid(favorite.objectPath, 1, slash - 1);
    return favorite;
}

} // namespace FavoritesFormat
