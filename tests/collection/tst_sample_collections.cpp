// Every favourite of the sample server's data, loaded collection by
// collection as the plug-in loads them: names from the catalogue, fields
// from the configurations, items with their metadata and thumbnails, and
// compound objects with their pages.

#include "collection/ContentCollection.h"
#include "platform/WorkingFolder.h"
#include "collection/Metadata.h"
#include "item/Item.h"
#include "platform/http/Inet.h"
#include "ItemsTestSupport.h"
#include "ServerThread.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace ItemsTest;

namespace {

// One line of the sample data's favorites.txt: its three whitespace-separated columns.
struct SampleFavorite
{
    QString object;
    QString icon;
    QString pointer;
};

// The sample data's own list: object path, thumbnail path and pointer per line.
QList<SampleFavorite> sampleFavorites()
{
    QFile file(ServerThread::sampleDataRoot() + QStringLiteral("/favorites.txt"));
    QList<SampleFavorite> favorites;
    // A missing or unreadable file yields an empty list, which the size check in
    // everyFavoriteLoads then rejects.
    if (!file.open(QIODevice::ReadOnly))
        return favorites;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QStringList parts = line.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Only lines with exactly three columns count, and a line whose first column starts with #
        // is skipped.
        if (parts.size() == 3 && !parts[0].startsWith(u'#'))
            favorites.append({parts[0], parts[1], parts[2]});
    }
    return favorites;
}

QString aliasOf(const QString &objectPath)
{
    // Keeps the text up to the second slash, with the search starting at 1 to pass the leading
    // one: "/a/image/1.jpg" gives "/a". Without a second slash, indexOf returns -1 and left(-1)
    // returns the whole path.
    return objectPath.left(objectPath.indexOf(u'/', 1));
}

} // namespace

class TestSampleCollections : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyFavoriteLoads();

private:
    // A private temporary directory, which must be valid before the server starts.
    PrivateTempDir m_temp;
    std::unique_ptr<ServerThread> m_server;
};

void TestSampleCollections::initTestCase()
{
    QVERIFY(m_temp.isValid());
    m_server = std::make_unique<ServerThread>();
}

void TestSampleCollections::everyFavoriteLoads()
{
    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    const QList<SampleFavorite> favorites = sampleFavorites();
    QVERIFY(favorites.size() >= 15);

    std::vector<std::unique_ptr<ContentCollection>> collections;
    int compoundObjects = 0;
    for (const SampleFavorite &favorite : favorites) {
        const QString alias = aliasOf(favorite.object);
        // One ContentCollection per alias, made at that alias's first favourite and reused for the
        // later ones.
        auto found = std::find_if(collections.begin(), collections.end(),
                                  [&](const auto &c) { return c->szRootdir == alias; });
        if (found == collections.end()) {
            auto c = std::make_unique<ContentCollection>(WorkingFolder::instance());
            c->szURL = m_server->baseUrl();
            c->szRootdir = alias;
            // Initialize must succeed before retrieveMetadataFields is called, and a collection
            // with no fields fails the test.
            QVERIFY2(c->Initialize(Inet::instance()), qPrintable(alias));
            QVERIFY(c->retrieveMetadataFields());
            QVERIFY2(c->meta->countFields > 0, qPrintable(alias));
            collections.push_back(std::move(c));
            // push_back may reallocate and invalidate found, so found is set again to the element
            // just added.
            found = collections.end() - 1;
        }
        ContentCollection &c = **found;
        QVERIFY(c.addItem(c.szURL + favorite.object, c.szURL + favorite.icon, favorite.pointer));

        // numItems() is used as the index of the item that addItem just appended.
        const std::shared_ptr<Item> item = c.retrieveItem(c.numItems());
        QVERIFY2(!item->returnTitle().isEmpty(), qPrintable(favorite.object));
        QVERIFY2(QFileInfo(item->szIconFile).size() > 0, qPrintable(favorite.icon));
        // An XML item is checked as a compound object with at least two pages, where each page
        // after the first needs a title; any other item needs a non-empty object file.
        if (item->returnMediaType() == u"XML") {
            ++compoundObjects;
            QVERIFY(item->lPages >= 2);
            for (qint32 i = 1; i < item->lPages; ++i)
                QVERIFY2(!item->returnLeaf(i)->returnTitle().isEmpty(), qPrintable(favorite.object));
        } else {
            QVERIFY(QFileInfo(item->getObject()).size() > 0);
        }
    }
    QVERIFY(collections.size() >= 3);
    // The sample favourites hold exactly four compound objects.
    QCOMPARE(compoundObjects, 4);
    for (const auto &c : collections)
        QVERIFY2(!c->szCollectionName.isEmpty(), qPrintable(c->szRootdir));
    // No prompt message may have been shown during the whole run.
    QCOMPARE(describe(prompt), QStringList{});
}

QTEST_GUILESS_MAIN(TestSampleCollections)
#include "tst_sample_collections.moc"
