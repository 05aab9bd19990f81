// Loading My Favorites: one request for the user's list, the checks of the
// page, the favourite lines grouped into one collection per alias.
//
// The page format counts positions from 1; the helpers below keep that
// model so that the cut-off rules (the dropped last characters) read as
// they are meant.

#include "core/WizardCourse.h"

#include "collection/ContentCollection.h"
#include "platform/GeneralFunctions.h"
#include "core/Screens.h"
#include "platform/Inet.h"
#include "platform/ErrorRaising.h"
#include "platform/Prompt.h"

namespace {

const QString kStartMarker = QStringLiteral("<!--start of data-->");
const QString kEndMarker = QStringLiteral("<!--end of data-->");

const QString kServerNotFound
    = QStringLiteral("Could not find a Vellora Server.  Please check the URL and try again.");
const QString kNoFavorites
    = QStringLiteral("There are no items saved in My Favorites for the specified server URL.");
const QString kParsingFailed = QStringLiteral(
    "Error parsing My Favorites.  This can occur when an item stored in My Favorites is deleted "
    "from a Collection.  Please review My Favorites, delete any invalid items and rerun the import "
    "wizard.");
const QString kFetchMessage = QStringLiteral("Getting information from My Favorites. . .");

constexpr int kFavoritesTimeoutSeconds = 120;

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

// Failures of the HTTP component that mean there is no server at that
// address get the same message as an empty page.
bool meansServerNotFound(qint32 number)
{
    return number == ErrorNumber::InetInvalidUrl || number == ErrorNumber::InetHostNotFound
        || number == ErrorNumber::InetCannotConnect;
}

} // namespace

bool WizardCourse::getFavorites()
{
    colCollections.clear();
    colCollections.resize(2);
    ProgressScreen &progress = m_screens->progress();
    try {
        progress.setupProgress(kFetchMessage, 1);

        Inet &inet = Inet::instance();
        inet.setProtocol(Inet::ProtocolHttp);
        inet.setRequestTimeout(kFavoritesTimeoutSeconds);
        QString page;
        try {
            page = inet.openUrl(szServerURL + QStringLiteral("/cgi-bin/getfavorites.exe"));
        } catch (const NumberedError &e) {
            if (meansServerNotFound(e.number()))
                raiseError(ErrorNumber::ServerNotFound, kServerNotFound);
            throw;
        }
        if (!GeneralFunctions::isValidPage(page))
            raiseError(ErrorNumber::ServerNotFound, kServerNotFound);
        progress.addOne();

        const QString data = extractData(page);
        if (data.isEmpty())
            raiseError(ErrorNumber::ServerNotFound, kServerNotFound);

        // Header: "status count third", ended by a line feed.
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

        progress.setupProgress(QStringLiteral("Loading ") + QString::number(count) + QStringLiteral(" from My Favorites.  "), count);

        const qsizetype lineFeed = instr(space2 + 1, data, QStringLiteral("\n"));
        if (lineFeed == 0)
            raiseMalformedHeader();
        headerInteger(mid(data, space2 + 1, lineFeed - space2 - 1));

        // The favourite lines: from the first printable character after the
        // header up to, not including, the last character of the section.
        qsizetype first = lineFeed + 1;
        while (first <= data.size() && !isPrintableAt(data, first))
            ++first;
        if (data.size() - first < 0)
            raiseError(ErrorNumber::InvalidProcedureCall, QStringLiteral("The My Favorites page holds no favourites after its header."));
        const QString favorites = mid(data, first, data.size() - first);

        if (!parseFavorites(favorites))
            raiseError(ErrorNumber::FavoritesNotRead);

        qint32 total = 0;
        for (qint32 c = 0; c < lNumCollections; ++c)
            total += colCollections[std::size_t(c)]->numItems();
        iItemCount = total;
        return true;
    } catch (const NumberedError &e) {
        // A cancel (of the loading, or of the request under way), or a
        // failure that parsing has reported already, shows nothing more.
        if (e.number() != ErrorNumber::FavoritesNotRead && e.number() != ErrorNumber::InetCancelled)
            showError(e.description());
    } catch (const std::exception &e) {
        showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError(NumberedError::standardDescription(0));
    }
    progress.unload();
    return false;
}

QString WizardCourse::extractData(const QString &page) const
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

bool WizardCourse::parseFavorites(const QString &favorites)
{
    ProgressScreen &progress = m_screens->progress();
    try {
        const QString space = QStringLiteral(" ");
        qsizetype pos = 1;
        while (pos < favorites.size()) {
            // The last line has no line feed and loses its last character.
            qsizetype end = instr(pos, favorites, QStringLiteral("\n"));
            if (end == 0)
                end = favorites.size();
            const QString line = mid(favorites, pos, end - pos);

            const qsizetype space1 = instr(1, line, space);
            const qsizetype space2 = instr(space1 + 1, line, space);
            const qsizetype space3 = instr(space2 + 1, line, space);
            if (space1 == 0 || space2 == 0 || space3 == 0)
                raiseError(ErrorNumber::InvalidProcedureCall, QStringLiteral("A favourite line has fewer than three fields."));
            const QString objectPath = mid(line, 1, space1 - 1);
            const QString iconPath = mid(line, space1 + 1, space2 - space1 - 1);
            const QString pointer = mid(line, space2 + 1, space3 - space2 - 1);

            const qsizetype slash = instr(2, objectPath, QStringLiteral("/"));
            if (slash == 0)
                raiseError(ErrorNumber::InvalidProcedureCall, QStringLiteral("A favourite's object path has no collection alias."));
            const QString alias = mid(objectPath, 1, slash - 1);

            // The last entry of the array is always the empty one.
            qint32 index = -1;
            for (std::size_t c = 0; c + 1 < colCollections.size(); ++c) {
                if (colCollections[c] && colCollections[c]->szRootdir == alias) {
                    index = qint32(c);
                    break;
                }
            }
            if (index < 0) {
                index = addCollection(alias);
                if (index == -1)
                    raiseError(ErrorNumber::AddCollectionFailed);
            }
            ContentCollection &collection = *colCollections[std::size_t(index)];
            collection.addItem(collection.szURL + objectPath, collection.szURL + iconPath, pointer);

            pos = end + 1;
            progress.addOne();
            // The plug-in object deleted meanwhile stops the loading like Cancel.
            if (progress.bCancel() || m_abandoned)
                return false; // no message; the caller unloads the display
        }
        progress.unload();
        return true;
    } catch (const NumberedError &error) {
        // A cancelled request ends the loading as Cancel does.
        if (error.number() == ErrorNumber::InetCancelled)
            return false;
        showError(kParsingFailed);
        progress.unload();
        return false;
    } catch (...) {
        showError(kParsingFailed);
        progress.unload();
        return false;
    }
}

qint32 WizardCourse::addCollection(const QString &alias)
{
    const qint32 n = lNumCollections;
    try {
        colCollections.resize(std::size_t(n) + 2); // the new entry n + 1 is empty
        colCollections[std::size_t(n)] = std::make_shared<ContentCollection>();
        ContentCollection &collection = *colCollections[std::size_t(n)];
        collection.szURL = szServerURL;
        collection.szRootdir = alias;
        if (!collection.Initialize(Inet::instance()))
            raiseError(ErrorNumber::NoFavorites); // the collection has shown its own message
        collection.retrieveMetadataFields();
        lNumCollections = n + 1;
        return n;
    } catch (const NumberedError &error) {
        colCollections.resize(std::size_t(n) + 1);
        colCollections[std::size_t(n)].reset();
        if (error.number() == ErrorNumber::InetCancelled)
            throw; // the run is stopping, not this collection failing
        return -1;
    } catch (...) {
        colCollections.resize(std::size_t(n) + 1);
        colCollections[std::size_t(n)].reset();
        return -1;
    }
}
