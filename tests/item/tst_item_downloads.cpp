// Downloading an item's thumbnail and object into the working folder: four
// attempts, what is left on disk after a failure, and when a recorded file
// is fetched again.

#include "collection/Metadata.h"
#include "TestSession.h"
#include "item/Item.h"
#include "platform/http/Inet.h"
#include "platform/WorkingFolder.h"
#include "ServedTest.h"
#include "ServerThread.h"
#include "TestFiles.h"

#include <QTest>

using namespace ItemsTest;

namespace {

const QString kIconPath = QStringLiteral("/c/thumbs/1.png");
const QString kObjectPath = QStringLiteral("/c/image/1.jpg");
// The byte count is passed explicitly, so the array's length does not depend on where a zero byte
// falls in the literal.
const QByteArray kIconBytes = QByteArray("\x89PNG\r\n\x1a\n icon bytes", 20);
// A 200000-byte body of one letter: comparing against it checks that the whole object arrived, not
// just its start.
const QByteArray kObjectBytes = QByteArray(200000, 'o');

} // namespace

// All slots share one sample server, started in initTestCase over m_data. m_temp, m_server,
// m_prompt, serve, describe and failure come from ServedTest. Faults, the server's request log and
// recorded prompts would carry over from slot to slot, so init clears them and each slot counts
// only its own requests.
class TestItemDownloads : public QObject, protected ServedTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void iconIsDownloadedOnceAndTrustedAfterwards();
    void objectIsFetchedAgainWhenItsFileIsGone();
    void iconFailsAfterFourAttempts_data();
    void iconFailsAfterFourAttempts();
    void lastOfFourAttemptsSucceeds();
    void objectFailureIsSilent();
    void objectAfterEarlyHintsIsKept();
    void silentServerEndsInFailure();
    void sameLastSegmentKeptApart();
    void longSharedLastSegmentKeptApart();
    void collectionNameCannotLeaveTheFolder();

private:
    // Builds an Item whose icon and object addresses point at the test server, with record pointer
    // "1" and an empty Metadata. Each call gives a fresh Item with nothing recorded yet.
    std::unique_ptr<Item> item(const QString &collection = QStringLiteral("Prints"),
                               const QString &iconPath = kIconPath, const QString &objectPath = kObjectPath);
    // Asks the working folder for the name it assigns, so the tests check where a download lands
    // without restating the naming rules.
    QString localFile(const Item &item, const QString &address) const;
    // Counts requests as they reach the server since the last clearRequestLog. A request abandoned
    // by the client can arrive late, so timing tests use Inet's own count instead.
    int requests() const { return int(m_server->server().requestLog().size()); }

    // The folder the server answers from, filled in initTestCase before serving starts.
    DataFolder m_data;
};

void TestItemDownloads::initTestCase()
{
    QVERIFY(m_temp.isValid());
    QVERIFY(m_data.isValid());
    // The two x.png files share their last path segment under different folders, for
    // sameLastSegmentKeptApart.
    QVERIFY(m_data.write(kIconPath, kIconBytes));
    QVERIFY(m_data.write(kObjectPath, kObjectBytes));
    QVERIFY(m_data.write(QStringLiteral("/c/a/x.png"), QByteArray("first x")));
    QVERIFY(m_data.write(QStringLiteral("/c/b/x.png"), QByteArray("second x")));
    // Served only after every file is written, so each of them is there from the first request.
    serve(m_data.root());
}

void TestItemDownloads::init()
{
    // A fault left by a data row would otherwise fail the next row or slot.
    m_server->server().clearFaults();
    m_server->server().clearRequestLog();
    m_prompt.clear();
}

void TestItemDownloads::cleanup()
{
    // silentServerEndsInFailure shortens the time unit to a millisecond; restoring one second here
    // keeps later slots from timing out almost at once.
    Inet::instance().setTimeUnit(std::chrono::seconds(1));
}

std::unique_ptr<Item> TestItemDownloads::item(const QString &collection, const QString &iconPath,
                                              const QString &objectPath)
{
    auto made = std::make_unique<Item>(testSession());
    made->Init(collection, m_server->baseUrl() + iconPath, m_server->baseUrl() + objectPath, QStringLiteral("1"),
               std::make_shared<Metadata>());
    return made;
}

QString TestItemDownloads::localFile(const Item &item, const QString &address) const
{
    // The working folder hands out the same name for the same address.
    return WorkingFolder::instance().localFileFor(item.szCollection, item.extractFileName(address), address);
}

void TestItemDownloads::iconIsDownloadedOnceAndTrustedAfterwards()
{
    const auto one = item();
    Inet::instance().setRequestTimeout(10); // as a description request leaves it
    const QString path = one->getIcon();
    QCOMPARE(path, localFile(*one, one->szIconURL));
    QCOMPARE(one->szIconFile, path);
    QVERIFY(path.startsWith(one->workingDir + u'/'));
    QCOMPARE(TestFiles::fileBytes(path), kIconBytes);
    // getIcon leaves the time-out at 60 whatever it was before, here 10.
    QCOMPARE(Inet::instance().requestTimeout(), 60);

    QVERIFY(QFile::remove(path));
    QCOMPARE(one->getIcon(), path); // the recorded path, without looking at the disk
    // One request in all: the second getIcon reused the recorded path and did not go to the
    // server.
    QCOMPARE(requests(), 1);
    QCOMPARE(describe(m_prompt), QStringList{});
}

void TestItemDownloads::objectIsFetchedAgainWhenItsFileIsGone()
{
    // Unlike the icon, the object's recorded file is checked on disk on every call.
    const auto one = item();
    const QString path = one->getObject();
    QCOMPARE(one->szObjectFile, path);
    QCOMPARE(TestFiles::fileBytes(path), kObjectBytes);
    // The file is still there, so no second request is made.
    QCOMPARE(one->getObject(), path);
    QCOMPARE(requests(), 1);

    QVERIFY(QFile::remove(path));
    // The refetch writes to the same local name as before.
    QCOMPARE(one->getObject(), path);
    QCOMPARE(TestFiles::fileBytes(path), kObjectBytes);
    QCOMPARE(requests(), 2);
}

void TestItemDownloads::iconFailsAfterFourAttempts_data()
{
    QTest::addColumn<Fault>("fault");

    QTest::newRow("empty answer") << Fault::emptyBody();
    QTest::newRow("not found") << Fault::httpStatus(404);
    QTest::newRow("server error") << Fault::httpStatus(500);
    QTest::newRow("connection closed mid-answer") << Fault::closeMidBody();
    // Compressed although asked for as it is, and broken as well: nothing of it is kept.
    QTest::newRow("compressed, cut short") << Fault::compressed("gzip", Fault::Flaw::Cut);
    QTest::newRow("compressed, closed halfway") << Fault::compressed("gzip", Fault::Flaw::CloseMidBody);
    QTest::newRow("compressed, followed by junk") << Fault::compressed("gzip", Fault::Flaw::TrailingJunk);
    QTest::newRow("compressed bomb") << Fault::compressed("gzip", Fault::Flaw::Bomb);
}

void TestItemDownloads::iconFailsAfterFourAttempts()
{
    QFETCH(Fault, fault);
    // A fault set without times applies to every request for the icon, so all four attempts fail.
    m_server->server().setFault(kIconPath, fault);
    const auto one = item();
    QCOMPARE(one->getIcon(), QString());
    QCOMPARE(requests(), 4);
    // A single failure message after the fourth attempt, not one per attempt.
    QCOMPARE(describe(m_prompt), QStringList{failure(QStringLiteral("Error downloading Icon"))});
    QVERIFY(one->szIconFile.isEmpty());
    // An empty file stays: never an error page, never half an answer.
    QCOMPARE(TestFiles::fileBytes(localFile(*one, one->szIconURL)), QByteArray());

    // Nothing recorded, so the next call tries again.
    m_server->server().clearFaults();
    QCOMPARE(one->getIcon(), localFile(*one, one->szIconURL));
    QCOMPARE(TestFiles::fileBytes(one->szIconFile), kIconBytes);
    // The fifth request is the retry after the faults were cleared.
    QCOMPARE(requests(), 5);
}

void TestItemDownloads::lastOfFourAttemptsSucceeds()
{
    // times(3) faults only the first three requests: attempts one to three get empty bodies, the
    // fourth gets the icon, so there are four requests and no message.
    m_server->server().setFault(kIconPath, Fault::emptyBody().times(3));
    const auto one = item();
    QCOMPARE(TestFiles::fileBytes(one->getIcon()), kIconBytes);
    QCOMPARE(requests(), 4);
    QCOMPARE(describe(m_prompt), QStringList{});
}

void TestItemDownloads::objectFailureIsSilent()
{
    const auto one = item();
    const QString path = one->getObject();
    QVERIFY(QFile::remove(path));
    // Cleared after the first download, so the four counted below are only the failed refetch.
    m_server->server().clearRequestLog();
    m_server->server().setFault(kObjectPath, Fault::httpStatus(503));

    QCOMPARE(one->getObject(), QString());
    QCOMPARE(requests(), 4);
    QCOMPARE(one->szObjectFile, path); // left as it was
    QCOMPARE(TestFiles::fileBytes(path), QByteArray());
    // No message, unlike a failed icon.
    QCOMPARE(describe(m_prompt), QStringList{});

    // The emptied file is no object: the next call fetches it again instead
    // of handing out an empty file.
    m_server->server().clearFaults();
    QCOMPARE(one->getObject(), path);
    QCOMPARE(requests(), 5);
    QCOMPARE(TestFiles::fileBytes(path), kObjectBytes);
}

void TestItemDownloads::objectAfterEarlyHintsIsKept()
{
    // "103 Early Hints" before the object: the object that follows counts.
    m_server->server().setFault(kObjectPath, Fault::earlyHints());
    const auto one = item();
    const QString path = one->getObject();
    // The hints do not change the name: it is the one a plain download gets.
    QCOMPARE(path, localFile(*one, one->szObjectURL));
    QCOMPARE(TestFiles::fileBytes(path), kObjectBytes);
    QCOMPARE(describe(m_prompt), QStringList{});
}

void TestItemDownloads::silentServerEndsInFailure()
{
    // Sixty time units of silence end an attempt; a unit of a millisecond
    // keeps the test short.
    Inet::instance().setTimeUnit(std::chrono::milliseconds(1));
    // The delay outlasts every attempt's sixty one-millisecond units, so all four attempts run out
    // of time.
    m_server->server().setFault(kIconPath, Fault::delay(600000));
    const auto one = item();
    // Counted where they start: a request given up on may reach the server late.
    const quint64 before = Inet::instance().requestCount();
    QCOMPARE(one->getIcon(), QString());
    QCOMPARE(Inet::instance().requestCount() - before, quint64(4));
    QCOMPARE(describe(m_prompt), QStringList{failure(QStringLiteral("Error downloading Icon"))});
    // The file is left empty, as after the other failures.
    QCOMPARE(TestFiles::fileBytes(localFile(*one, one->szIconURL)), QByteArray());
}

void TestItemDownloads::sameLastSegmentKeptApart()
{
    // Same collection and same last segment x.png: only the folder part of the two addresses
    // differs.
    const auto first = item(QStringLiteral("Prints"), QStringLiteral("/c/a/x.png"));
    const auto second = item(QStringLiteral("Prints"), QStringLiteral("/c/b/x.png"));
    const QString firstPath = first->getIcon();
    const QString secondPath = second->getIcon();
    // The working folder must give the two addresses distinct local files, or the second would
    // overwrite the first.
    QVERIFY(firstPath != secondPath);
    QCOMPARE(TestFiles::fileBytes(firstPath), QByteArray("first x"));
    QCOMPARE(TestFiles::fileBytes(secondPath), QByteArray("second x"));
}

void TestItemDownloads::longSharedLastSegmentKeptApart()
{
    // No file system holds a name this long: the server answers from its fault table.
    const QString segment = QString(600, u'L') + QStringLiteral("1.png");
    const QString iconPath = QStringLiteral("/c/thumbs/") + segment;
    const QString objectPath = QStringLiteral("/c/image/") + segment;
    m_server->server().setFault(iconPath, Fault::body("long thumbnail", "image/png"));
    m_server->server().setFault(objectPath, Fault::body("long object", "image/png"));
    const auto one = item(QStringLiteral("Prints"), iconPath, objectPath);

    // Both names begin with the same 600 L, so they collide once cut short.
    const QString icon = one->getIcon();
    const QString object = one->getObject();

    // The name is capped at 200 characters: "Prints_" (7) plus 189 L plus ".png" (4). The "1"
    // before the extension falls to the cut.
    QCOMPARE(QFileInfo(icon).fileName(), QStringLiteral("Prints_") + QString(189, u'L') + QStringLiteral(".png"));
    // The second name that collides gets "-2": 7 + 187 + 6 = 200, so two more L are given up for
    // the suffix.
    QCOMPARE(QFileInfo(object).fileName(), QStringLiteral("Prints_") + QString(187, u'L') + QStringLiteral("-2.png"));
    QCOMPARE(TestFiles::fileBytes(icon), QByteArray("long thumbnail"));
    QCOMPARE(TestFiles::fileBytes(object), QByteArray("long object"));
}

void TestItemDownloads::collectionNameCannotLeaveTheFolder()
{
    // A collection name made of parent-folder steps and a slash, used as part of the local name.
    const auto one = item(QStringLiteral("../../Prints/.."));
    const QString path = one->getIcon();
    QVERIFY(!path.isEmpty());
    // The file lands directly in the working folder, not above it and not in a subfolder.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(one->workingDir).absoluteFilePath());
    QCOMPARE(TestFiles::fileBytes(path), kIconBytes);
}

QTEST_GUILESS_MAIN(TestItemDownloads)
#include "tst_item_downloads.moc"
