// The remembered server URLs: what Next makes of a typed URL and how the
// list is read from and written to the settings store.

#include "core/ServerUrlList.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>

// Tests the static functions of ServerUrlList against a settings store redirected to a temporary
// folder for each test. normalize turns a typed URL into the one that is stored. load and save
// read and write a single value, URL, under a key per host version, with entries separated by
// carriage returns. merge reconciles the list a run loaded and kept with the list stored now. The
// update rows expect what merge followed by save would store.
class TestServerUrlList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void normalize_data();
    void normalize();
    void load_data();
    void load();
    void save_data();
    void save();
    void eachHostVersionHasItsOwnList();
    void merge_data();
    void merge();
    void update_data();
    void update();

private:
    // A new folder for each test, so no test sees a list another test stored.
    std::unique_ptr<QTemporaryDir> m_store;
};

void TestServerUrlList::init()
{
    m_store = std::make_unique<QTemporaryDir>();
    // Points the store at the temporary folder; cleanup points it back to an empty path before
    // deleting the folder.
    qvRegUtils::setStoreFolder(m_store->path());
}

void TestServerUrlList::cleanup()
{
    qvRegUtils::setStoreFolder(QString());
    m_store.reset();
}

void TestServerUrlList::normalize_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("url");
    QTest::newRow("host name") << "example.org" << "http://example.org";
    QTest::newRow("already http") << "http://example.org" << "http://example.org";
    QTest::newRow("trailing slash stays") << "http://example.org/" << "http://example.org/";
    QTest::newRow("empty field") << "" << "http://";
    QTest::newRow("upper-case scheme is written in lower case") << "HTTP://example.org" << "http://example.org";
    QTest::newRow("mixed-case scheme") << "hTtP://Example.org/Path" << "http://Example.org/Path";
    QTest::newRow("https is kept") << "https://example.org" << "https://example.org";
    QTest::newRow("upper-case https") << "HTTPS://example.org:8443" << "https://example.org:8443";
    QTest::newRow("scheme alone") << "HTTP://" << "http://";
    QTest::newRow("other scheme gets the prefix") << "ftp://example.org" << "http://ftp://example.org";
    QTest::newRow("scheme without slashes gets the prefix") << "http:example.org" << "http://http:example.org";
    QTest::newRow("scheme not at the start gets the prefix") << " http://example.org" << "http:// http://example.org";
    QTest::newRow("host name beginning with http") << "httpbin.example" << "http://httpbin.example";
}

void TestServerUrlList::normalize()
{
    QFETCH(QString, typed);
    QFETCH(QString, url);
    QCOMPARE(ServerUrlList::normalize(typed), url);
}

void TestServerUrlList::load_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("entries");
    // load splits the stored text on carriage returns.
    QTest::newRow("nothing stored") << QString() << QStringList();
    QTest::newRow("one URL, no carriage return") << "http://a" << QStringList{QStringLiteral("http://a")};
    QTest::newRow("three URLs in stored order")
        << "http://a\rhttp://b\rhttp://c"
        << QStringList{QStringLiteral("http://a"), QStringLiteral("http://b"), QStringLiteral("http://c")};
    // A carriage return at the end adds no empty entry, but an empty piece in the middle is kept.
    QTest::newRow("carriage return at the end gives no empty entry")
        << "http://a\rhttp://b\r" << QStringList{QStringLiteral("http://a"), QStringLiteral("http://b")};
    QTest::newRow("empty piece between two carriage returns stays")
        << "http://a\r\rhttp://b" << QStringList{QStringLiteral("http://a"), QString(), QStringLiteral("http://b")};
}

void TestServerUrlList::load()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, entries);
    // Nothing is written for the empty row, so load meets a value that was never stored.
    if (!stored.isEmpty())
        QVERIFY(qvRegUtils::qvRegStrWrite(ServerUrlList::keyFor(11), QStringLiteral("URL"), stored));
    QCOMPARE(ServerUrlList::load(11), entries);
}

void TestServerUrlList::save_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("stored");
    // URLs are compared case-sensitively. A known URL writes the list with a carriage return after
    // every entry, the last included.
    QTest::newRow("first run stores the URL alone") << QStringList() << "http://a" << "http://a";
    QTest::newRow("a known URL adds nothing")
        << QStringList{QStringLiteral("http://a"), QStringLiteral("http://b")} << "http://a" << "http://a\rhttp://b\r";
    // A new URL is appended with carriage returns between entries and none after the last.
    QTest::newRow("a new URL goes last without carriage return")
        << QStringList{QStringLiteral("http://a")} << "http://b" << "http://a\rhttp://b";
    QTest::newRow("a URL differing in letter case is new")
        << QStringList{QStringLiteral("http://a")} << "http://A" << "http://a\rhttp://A";
}

void TestServerUrlList::save()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, url);
    QFETCH(QString, stored);
    QVERIFY(ServerUrlList::save(10, entries, url));
    // Reads with the key spelled out, which also checks that keyFor(10) names the key save wrote
    // to.
    const qvRegUtils::StoredText text = qvRegUtils::qvRegStrRead(
        QStringLiteral("Software\\Microsoft\\Office\\10.0\\PowerPoint\\Addins\\Vellora"), QStringLiteral("URL"));
    // Only the first length characters of the read text are compared.
    QCOMPARE(text.text.left(text.length), stored);
}

void TestServerUrlList::eachHostVersionHasItsOwnList()
{
    QCOMPARE(ServerUrlList::keyFor(11), QStringLiteral("Software\\Microsoft\\Office\\11.0\\PowerPoint\\Addins\\Vellora"));
    QCOMPARE(ServerUrlList::keyFor(10), QStringLiteral("Software\\Microsoft\\Office\\10.0\\PowerPoint\\Addins\\Vellora"));
    QCOMPARE(ServerUrlList::keyFor(9), QStringLiteral("Software\\Microsoft\\Office\\9.0\\PowerPoint\\Addins\\Vellora"));
    // Version 8 shares version 9's key; load(9) stays empty after lists for 10 and 11 are saved,
    // so each key holds only its own list.
    QCOMPARE(ServerUrlList::keyFor(8), ServerUrlList::keyFor(9));

    QVERIFY(ServerUrlList::save(10, {}, QStringLiteral("http://ten")));
    QVERIFY(ServerUrlList::save(11, {}, QStringLiteral("http://eleven")));
    QCOMPARE(ServerUrlList::load(10), QStringList{QStringLiteral("http://ten")});
    QCOMPARE(ServerUrlList::load(11), QStringList{QStringLiteral("http://eleven")});
    QCOMPARE(ServerUrlList::load(9), QStringList());
}

namespace {
QStringList urls(const char *letters)
{
    QStringList list;
    for (const char *letter = letters; *letter; ++letter)
        list << QStringLiteral("http://") + QLatin1Char(*letter);
    return list;
}
} // namespace

void TestServerUrlList::merge_data()
{
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("merged");
    // If the stored list still equals the loaded one, the run's kept list is the result as it is,
    // duplicates included.
    QTest::newRow("nobody else changed the list: the run's own list") << urls("abc") << urls("ac") << urls("abc") << urls("ac");
    QTest::newRow("nobody else changed it: the run's list, duplicates included")
        << urls("aba") << urls("ab") << urls("aba") << urls("ab");
    QTest::newRow("another run's addition stays") << urls("ab") << urls("ab") << urls("abx") << urls("abx");
    // Otherwise each entry the run removed (in loaded but not in kept) is removed once from the
    // current list: removing b from xabc gives xac.
    QTest::newRow("a deletion applies to the list as stored now") << urls("abc") << urls("ac") << urls("xabc") << urls("xac");
    QTest::newRow("deleted by both runs") << urls("ab") << urls("a") << urls("a") << urls("a");
    // Removing a from xaba takes its first occurrence, giving xba.
    QTest::newRow("of equal entries, the first goes") << urls("ab") << urls("b") << urls("xaba") << urls("xba");
    // Entries the run added (in kept but not in loaded) are appended after the current entries, in
    // the run's order: xa plus y and z gives xayz.
    QTest::newRow("the run's additions go last, in its order") << urls("a") << urls("ayz") << urls("xa") << urls("xayz");
    QTest::newRow("another run emptied the list") << urls("ab") << urls("ab") << QStringList() << QStringList();
}

void TestServerUrlList::merge()
{
    QFETCH(QStringList, loaded);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, current);
    QFETCH(QStringList, merged);
    QCOMPARE(ServerUrlList::merge(loaded, kept, current), merged);
}

void TestServerUrlList::update_data()
{
    QTest::addColumn<QString>("current"); // stored when the run stores its list
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("stored");
    // First run: nothing was stored, so the typed URL is stored alone.
    QTest::newRow("first run") << QString() << QStringList() << QStringList() << "http://a" << "http://a";
    QTest::newRow("nobody else changed the list")
        << "http://a\rhttp://b" << urls("ab") << urls("ab") << "http://c" << "http://a\rhttp://b\rhttp://c";
    QTest::newRow("a new URL goes after another run's")
        << "http://a\rhttp://x" << urls("a") << urls("a") << "http://b" << "http://a\rhttp://x\rhttp://b";
    // x is in the current list after merging, so it counts as known, and the list is written with
    // a final carriage return.
    QTest::newRow("a URL another run added is known")
        << "http://a\rhttp://x" << urls("a") << urls("a") << "http://x" << "http://a\rhttp://x\r";
    // The run removed a, so a is deleted from abx, leaving bx; typing a again makes it new, so it
    // goes last: b, x, a.
    QTest::newRow("a URL taken out and added again goes last")
        << "http://a\rhttp://b\rhttp://x" << urls("ab") << urls("b") << "http://a" << "http://b\rhttp://x\rhttp://a";
}

void TestServerUrlList::update()
{
    QFETCH(QString, current);
    QFETCH(QStringList, loaded);
    QFETCH(QStringList, kept);
    QFETCH(QString, url);
    QFETCH(QString, stored);
    // Written only when non-empty, so the first-run row starts from a store with no value.
    if (!current.isEmpty())
        QVERIFY(qvRegUtils::qvRegStrWrite(ServerUrlList::keyFor(11), QStringLiteral("URL"), current));
    QVERIFY(ServerUrlList::update(11, loaded, kept, url));
    // Unlike save, this compares the whole stored text.
    QCOMPARE(qvRegUtils::qvRegStrRead(ServerUrlList::keyFor(11), QStringLiteral("URL")).text, stored);
}

QTEST_MAIN(TestServerUrlList)
#include "tst_vellora_server_url_list.moc"
