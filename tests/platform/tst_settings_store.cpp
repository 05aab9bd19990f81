#include "platform/SettingsStore.h"

#include "RecordingPrompt.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSettings>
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
    void damagedFileIsSetAside_data();
    void damagedFileIsSetAside();
    void earlierSetAsideFileIsKept();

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

namespace {

enum class Operation { Read, Write, Update };

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Bytes that look like nothing: the same every run.
QByteArray randomBytes()
{
    QByteArray bytes;
    quint32 state = 12345;
    for (int i = 0; i < 600; ++i) {
        state = state * 1103515245u + 12345u;
        bytes.append(char(state >> 23));
    }
    return bytes;
}

QString notice(const QString &file, const QString &keptAs)
{
    return QStringLiteral("The settings file ") + file + QStringLiteral(" could not be read. It was kept as ") + keptAs
           + QStringLiteral(" and a new one was started.");
}

} // namespace

void TestSettingsStore::damagedFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Operation>("operation"); // the first on the damaged file
    QTest::addColumn<QString>("value");       // stored afterwards
    QTest::newRow("random bytes, read") << randomBytes() << Operation::Read << QString();
    QTest::newRow("a lone letter, read") << QByteArray("a") << Operation::Read << QString();
    QTest::newRow("a lone 0xFF byte, read") << QByteArray("\xff") << Operation::Read << QString();
    QTest::newRow("a NUL, read") << QByteArray(1, '\0') << Operation::Read << QString();
    QTest::newRow("random bytes, write") << randomBytes() << Operation::Write << "http://new";
    QTest::newRow("a lone letter, write") << QByteArray("a") << Operation::Write << "http://new";
    QTest::newRow("a lone 0xFF byte, write") << QByteArray("\xff") << Operation::Write << "http://new";
    QTest::newRow("a NUL, write") << QByteArray(1, '\0') << Operation::Write << "http://new";
    QTest::newRow("a lone letter, update") << QByteArray("a") << Operation::Update << "(nothing)";
    // Readable lines around one that is not: the file is set aside whole.
    QTest::newRow("one bad line among good ones, update")
        << QByteArray("[Software]\nMicrosoft\\Office\\11.0\\PowerPoint\\Addins\\Vellora\\URL=http://old\nbad line\n")
        << Operation::Update << "(nothing)";
}

// A settings file that cannot be read is renamed, byte for byte as it was,
// and the store starts afresh; the user is told once.
void TestSettingsStore::damagedFileIsSetAside()
{
    QFETCH(QByteArray, content);
    QFETCH(Operation, operation);
    QFETCH(QString, value);
    const QString file = m_folder->filePath(QStringLiteral("Vellora.ini"));
    const QString keptAs = file + QStringLiteral(".damaged");
    writeFile(file, content);
    RecordingPrompt prompt;
    const ScopedPrompt scoped(prompt);

    switch (operation) {
    case Operation::Read:
        QCOMPARE(qvRegStrRead(kKey11, kUrl).text, QString());
        break;
    case Operation::Write:
        QVERIFY(qvRegStrWrite(kKey11, kUrl, value));
        break;
    case Operation::Update: {
        QString seen = QStringLiteral("not called");
        QVERIFY(qvRegStrUpdate(kKey11, kUrl, [&](const StoredText &now) {
            seen = now.text;
            return QStringLiteral("(nothing)");
        }));
        QCOMPARE(seen, QString());
        break;
    }
    }

    QCOMPARE(prompt.messages(), (QList<RecordingPrompt::Message>{
                                    {notice(file, keptAs), QStringLiteral("Settings"), Prompt::Buttons::Ok,
                                     Prompt::Icon::Exclamation}}));
    QCOMPARE(TestFiles::fileBytes(keptAs), content);
    const QStringList expectedFiles = operation == Operation::Read
                                          ? QStringList{QStringLiteral("Vellora.ini.damaged")}
                                          : QStringList{QStringLiteral("Vellora.ini"), QStringLiteral("Vellora.ini.damaged")};
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files, QDir::Name), expectedFiles);
    // The fresh store holds what was written, for this process and for others.
    QCOMPARE(qvRegStrRead(kKey11, kUrl).text, value);
    if (operation != Operation::Read) {
        const QSettings fresh(file, QSettings::IniFormat);
        QCOMPARE(fresh.status(), QSettings::NoError);
        QCOMPARE(fresh.allKeys(), QStringList{QStringLiteral("Software/Microsoft/Office/11.0/PowerPoint/Addins/Vellora/URL")});
    }
    QCOMPARE(prompt.messages().size(), 1);
}

void TestSettingsStore::earlierSetAsideFileIsKept()
{
    const QString file = m_folder->filePath(QStringLiteral("Vellora.ini"));
    writeFile(file + QStringLiteral(".damaged"), "first");
    writeFile(file + QStringLiteral(".damaged-2"), "second");
    writeFile(file, "third");
    RecordingPrompt prompt;
    const ScopedPrompt scoped(prompt);

    QVERIFY(qvRegStrWrite(kKey11, kUrl, QStringLiteral("http://new")));

    QCOMPARE(prompt.texts(), QStringList{notice(file, file + QStringLiteral(".damaged-3"))});
    QCOMPARE(TestFiles::fileBytes(file + QStringLiteral(".damaged")), QByteArray("first"));
    QCOMPARE(TestFiles::fileBytes(file + QStringLiteral(".damaged-2")), QByteArray("second"));
    QCOMPARE(TestFiles::fileBytes(file + QStringLiteral(".damaged-3")), QByteArray("third"));
    QCOMPARE(qvRegStrRead(kKey11, kUrl).text, QStringLiteral("http://new"));
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
