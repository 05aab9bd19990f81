// The My Favorites page: the checks of the page, its data section, its
// header and its favourite lines, read as the loader reads them (without the
// collections that the lines then ask the server for).

#include "FuzzSupport.h"

#include "core/FavoritesFormat.h"
#include "platform/GeneralFunctions.h"
#include "platform/NumberedError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString page = FuzzSupport::answerText(data, size);
    if (!GeneralFunctions::isValidPage(page))
        return 0;
    try {
        const QString section = FavoritesFormat::extractData(page);
        if (section.isEmpty())
            return 0;
        FUZZ_CHECK(section.size() < page.size());
        const FavoritesFormat::Header header = FavoritesFormat::readHeader(section);
        FUZZ_CHECK(header.count != 0);
        const QString favorites = FavoritesFormat::favoriteLines(section, header);
        FUZZ_CHECK(favorites.size() < section.size());

        qsizetype pos = 1;
        while (pos < favorites.size()) {
            qsizetype end = 0;
            const QString line = FavoritesFormat::lineAt(favorites, pos, end);
            FUZZ_CHECK(end >= pos && !line.contains(u'\n'));
            const FavoritesFormat::Favorite favorite = FavoritesFormat::readFavorite(line);
            FUZZ_CHECK(!favorite.alias.isEmpty() && favorite.objectPath.startsWith(favorite.alias));
            FUZZ_CHECK(!favorite.objectPath.contains(u' ') && !favorite.iconPath.contains(u' ')
                       && !favorite.pointer.contains(u' '));
            pos = end + 1;
        }
    } catch (const NumberedError &) {
        // The loader shows these; anything else escaping is a finding.
    }
    return 0;
}
