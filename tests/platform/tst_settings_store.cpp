#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qvRegUtils;

namespace {
const QString kKey11 = QStringLiteral("Software\\Microsoft\\Office\\11.0\\PowerPoint\\Addins\\Vellora");
const QString kKey10 = QStringLiteral("Software\\Microsoft\\Office\\10.0\\PowerPoint\\Addins\\Vellora");
const QString kUrl = QStringLiteral("URL");
} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nothingStoredReadsAsEmpty();
    void roundTrip_data();
    void roundTrip();
    void keysOfHostVersionsAreSeparate();
    void storeFolderHoldsTheFile();
    void unwritableStoreReportsFailure();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestSettingsStore::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    setStoreFolder(m_folder->path());
}

void TestSettingsStore::cleanup()
{
    setStoreFolder({});
    m_folder.reset();
}

void TestSettingsStore::nothingStoredReadsAsEmpty()
{
    const StoredText stored = qvRegStrRead(kKey11, kUrl);
    QCOMPARE(stored.length, 0);
    QCOMPARE(stored.text, QString());
}

void TestSettingsStore::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("one URL") << "http://server.example";
    QTest::newRow("carriage returns between and after")
        << "http://a.example\rhttp://b.example/\rhttp://c.example\r";
    QTest::newRow("empty piece between two carriage returns") << "http://a\r\rhttp://b";
    QTest::newRow("line feeds, tabs, equals and semicolons") << "a=b;c\n\td,e";
    QTest::newRow("non-ASCII") << QString::fromUtf8("http://zürich.example/Café");
    QString longList;
    for (int i = 0; longList.size() <= 5000; ++i)
        longList += QStringLiteral("http://server-%1.example.org/collections\r").arg(i);
    QTest::newRow("longer than 2,048 characters") << longList;
}

void TestSettingsStore::roundTrip()
{
    QFETCH(QString, value);
    QVERIFY(qvRegStrWrite(kKey11, kUrl, value));
    const StoredText stored = qvRegStrRead(kKey11, kUrl);
    QCOMPARE(stored.text, value);
    QCOMPARE(stored.length, qint32(value.size()));
}

void TestSettingsStore::keysOfHostVersionsAreSeparate()
{
    QVERIFY(qvRegStrWrite(kKey10, kUrl, QStringLiteral("http://ten")));
    QCOMPARE(qvRegStrRead(kKey11, kUrl).length, 0);
    QCOMPARE(qvRegStrRead(kKey10, kUrl).text, QStringLiteral("http://ten"));
    QVERIFY(qvRegStrWrite(kKey11, kUrl, QStringLiteral("http://eleven")));
    QCOMPARE(qvRegStrRead(kKey10, kUrl).text, QStringLiteral("http://ten"));
}

void TestSettingsStore::storeFolderHoldsTheFile()
{
    QVERIFY(qvRegStrWrite(kKey11, kUrl, QStringLiteral("http://a")));
    const QStringList files = QDir(m_folder->path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    // Written whole through a temporary file and a rename: nothing else is left behind.
    QVERIFY(QFile(QDir(m_folder->path()).filePath(files.first())).size() > 0);
}

void TestSettingsStore::unwritableStoreReportsFailure()
{
    // A store folder that cannot exist: its parent is a plain file.
    const QString blocker = m_folder->filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    setStoreFolder(blocker + QStringLiteral("/store"));
    QVERIFY(!qvRegStrWrite(kKey11, kUrl, QStringLiteral("http://a")));
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
