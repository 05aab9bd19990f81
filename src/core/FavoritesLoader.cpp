// Loading My Favorites: one request for the user's list, the checks of the
// page (FavoritesFormat reads it), the favourite lines grouped into one
// collection per alias.

#include "core/WizardCourse.h"

#include "collection/ContentCollection.h"
#include "collection/ServerRequests.h"
#include "core/FavoritesFormat.h"
#include "core/PrefetchPlans.h"
#include "platform/GeneralFunctions.h"
#include "core/Screens.h"
#include "item/PageBudget.h"
#include "platform/http/Inet.h"
#include "platform/http/Prefetcher.h"
#include "platform/http/RequestCancelled.h"
#include "platform/ErrorRaising.h"
#include "platform/Prompt.h"

namespace {

const QString kServerNotFound
    = QStringLiteral("Could not find a Vellora Server.  Please check the URL and try again.");
const QString kParsingFailed = QStringLiteral(
    "Error parsing My Favorites.  This can occur when an item stored in My Favorites is deleted "
    "from a Collection.  Please review My Favorites, delete any invalid items and rerun the import "
    "wizard.");
const QString kFetchMessage = QStringLiteral("Getting information from My Favorites. . .");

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
    // A failure that parsing has reported already shows nothing more. Kept
    // apart from the error's number, which a server's status can share.
    bool saidAlready = false;
    // The display's Cancel abandons the request under way at once.
    progress.setCancelAction([&inet = m_inet] { inet.cancel(); });
    try {
        progress.setupProgress(kFetchMessage, 1);

        QString page;
        try {
            page = m_inet.fetchText(ServerRequests::favorites(szServerURL));
        } catch (const NumberedError &e) {
            if (meansServerNotFound(e.number()))
                raiseError(ErrorNumber::ServerNotFound, kServerNotFound);
            throw;
        }
        if (!GeneralFunctions::isValidPage(page))
            raiseError(ErrorNumber::ServerNotFound, kServerNotFound);
        progress.addOne();

        const QString data = FavoritesFormat::extractData(page);
        if (data.isEmpty())
            raiseError(ErrorNumber::ServerNotFound, kServerNotFound);

        const FavoritesFormat::Header header = FavoritesFormat::readHeader(data);
        const qint32 count = header.count;

        progress.setupProgress(QStringLiteral("Loading ") + QString::number(count) + QStringLiteral(" from My Favorites.  "), count);

        const QString favorites = FavoritesFormat::favoriteLines(data, header);

        // Every request of the loading is known now: they are fetched ahead
        // while the favourites are read one after the other.
        PrefetchPlans::fetchAhead(m_inet, m_folder,
                                  PrefetchPlans::loading(favorites, szServerURL, m_inet.requestTimeout(), m_folder));
        // The pages of compound objects are bounded for the whole loading,
        // not for each favourite alone: many favourites that fan out must not
        // multiply the requests and the memory.
        const ScopedPageBudget pageBudget;
        const bool parsed = parseFavorites(favorites);
        m_inet.prefetcher().dropAll(); // what the loading did not ask for
        if (!parsed) {
            saidAlready = true;
            raiseError(ErrorNumber::FavoritesNotRead);
        }

        qint32 total = 0;
        for (qint32 c = 0; c < lNumCollections; ++c)
            total += colCollections[std::size_t(c)]->numItems();
        iItemCount = total;
        return true;
    } catch (const RequestCancelled &) {
        // The user stopped the run: there is nothing to say.
    } catch (const NumberedError &e) {
        if (!saidAlready)
            showError(e.description());
    } catch (const std::exception &e) {
        showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError(NumberedError::standardDescription(0));
    }
    progress.unload();
    return false;
}

bool WizardCourse::parseFavorites(const QString &favorites)
{
    ProgressScreen &progress = m_screens->progress();
    try {
        qsizetype pos = 1;
        while (pos < favorites.size()) {
            // The last line has no line feed and loses its last character.
            qsizetype end = 0;
            const QString line = FavoritesFormat::lineAt(favorites, pos, end);
            const auto [objectPath, iconPath, pointer, alias] = FavoritesFormat::readFavorite(line);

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
            collection.addItem(ServerRequests::addressOf(collection.szURL, objectPath),
                               ServerRequests::addressOf(collection.szURL, iconPath), pointer);

            pos = end + 1;
            progress.addOne();
            // The plug-in object deleted meanwhile stops the loading like Cancel.
            if (progress.bCancel() || m_abandoned)
                return false; // no message; the caller unloads the display
        }
        progress.unload();
        return true;
    } catch (const RequestCancelled &) {
        return false; // a cancelled request ends the loading as Cancel does
    } catch (const NumberedError &) {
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
        colCollections[std::size_t(n)] = std::make_shared<ContentCollection>(m_folder);
        ContentCollection &collection = *colCollections[std::size_t(n)];
        collection.szURL = szServerURL;
        collection.szRootdir = alias;
        if (!collection.Initialize(m_inet))
            raiseError(ErrorNumber::NoFavorites); // the collection has shown its own message
        m_inet.prefetcher().passBarrier(); // the loading goes on with this collection
        collection.retrieveMetadataFields();
        lNumCollections = n + 1;
        return n;
    } catch (const RequestCancelled &) {
        colCollections.resize(std::size_t(n) + 1);
        colCollections[std::size_t(n)].reset();
        throw; // the run is stopping, not this collection failing
    } catch (...) {
        colCollections.resize(std::size_t(n) + 1);
        colCollections[std::size_t(n)].reset();
        return -1;
    }
}
