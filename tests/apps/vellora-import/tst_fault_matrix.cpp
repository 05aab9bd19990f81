// Every kind of request of an import against every fault of the server, two
// runs of vellora-import each (fetching ahead and --sequential), with the
// fault applied to that kind's requests only. The program runs as a process, as a host runs it, so that
// a row sees its exit status and its lines as they are, a crash as a crash,
// and the working folder gone with the process; it runs with a time unit of
// the row's choosing (vellora-import-time-unit), so that a time-out costs
// milliseconds. A row pins what the run shows
// (its message lines in order), its exit status, what it wrote (the
// manifest's facts and the bytes of every object file), and that it left
// nothing anywhere else: the temporary directory, the output folder's parent
// and the work folder hold what they held before, and no file lies under a
// final name that the manifest does not name. Both runs are held to the
// same facts, and make the same requests.
//
// The course, for the data below: the favourites page; the catalogue and the
// field configuration of the one collection; for the image favourite its
// description and thumbnail; for the post card its compound document, the
// descriptions of its two faces, its own description and its thumbnail; then,
// as the host reads the items, the image and the first face (the one page
// the host shows) as objects.

#include "ImportRun.h"
#include "ServerThread.h"
#include "TestFiles.h"

#include "Fault.h"
#include "Garbage.h"
#include "Latin1Body.h"
#include "RequestLog.h"
#include "SampleServer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kFavorites = QStringLiteral("/cgi-bin/getfavorites.exe");
const QString kCatalogue = QStringLiteral("/catalog.txt");
const QString kConfiguration = QStringLiteral("/a/index/etc/config.txt");
const QString kCompound = QStringLiteral("/a/cpd/2.xml");

QString description(int record)
{
    return QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/a&QELPSHOWHIDE=yes&QELPPTR=%1").arg(record);
}

// The request targets of each kind.
const QStringList kFavoritesTargets{kFavorites};
const QStringList kCatalogueTargets{kCatalogue};
const QStringList kConfigurationTargets{kConfiguration};
const QStringList kDescriptionTargets{description(1), description(2), description(3), description(4)};
const QStringList kThumbnailTargets{QStringLiteral("/a/thumb/1.png"), QStringLiteral("/a/thumb/2.png")};
// The image's path as the request sends it.
const QStringList kObjectTargets{QStringLiteral("/a/image/bl%C3%BCte-1.jpg"), QStringLiteral("/a/image/3.jpg"),
                                 QStringLiteral("/a/image/4.jpg")};
const QStringList kCompoundTargets{kCompound};

const QString kCardDocument = QStringLiteral(
    "<compoundobject><type>Post Card</type><title>Grüße</title>"
    "<postcardface><postcardfaceurl>/a/image/3.jpg</postcardfaceurl>"
    "<postcardfacemetadata>/cgi-bin/desc.exe?QELPROOT=/a&amp;QELPPTR=3</postcardfacemetadata></postcardface>"
    "<postcardface><postcardfaceurl>/a/image/4.jpg</postcardfaceurl>"
    "<postcardfacemetadata>/cgi-bin/desc.exe?QELPROOT=/a&amp;QELPPTR=4</postcardfacemetadata></postcardface>"
    "</compoundobject>");

// The data: one collection with an image (record 1) and a post card (record
// 2) whose faces are records 3 and 4. Every text has characters of Latin-1's
// upper half, so that a server that sends Latin-1 for UTF-8 shows.
void writeData(const TestFiles::DataFolder &data)
{
    data.write(QStringLiteral("/catalog.txt"), QStringLiteral(">Catalog\n/a\tBlätter\tx\n"));
    data.write(QStringLiteral("/a/index/etc/config.txt"),
               QStringLiteral("# name:nick:3:4:5:6:search:hide:9\n"
                              "Titel:title:a:b:c:d:SEARCH:SHOW:x\n"
                              "Schöpfer:creator:a:b:c:d:SEARCH:SHOW:x\n"));
    for (int record = 1; record <= 4; ++record) {
        const QString n = QString::number(record);
        data.write(QStringLiteral("/a/desc/%1.xml").arg(n),
                   QStringLiteral("<record><title>Blüte %1</title><creator>Jörg %1</creator></record>").arg(n));
        data.write(QStringLiteral("/a/thumb/%1.png").arg(n), QStringLiteral("thumbnail ä%1").arg(n));
        data.write(QStringLiteral("/a/image/%1.jpg").arg(n), QStringLiteral("image ä%1").arg(n));
    }
    data.write(QStringLiteral("/a/image/blüte-1.jpg"), QStringLiteral("image ä1"));
    data.write(kCompound, kCardDocument);
    data.write(QStringLiteral("/favorites.txt"),
               QStringLiteral("/a/image/blüte-1.jpg /a/thumb/1.png 1\n/a/cpd/2.xml /a/thumb/2.png 2\n"));
}

// What a file holds, for the facts of a row: its text when it is UTF-8, else
// its bytes with those above 0x7F as \xNN; the server's noise as
// "garbage(N)", the post card's document by name.
QString shown(const QByteArray &bytes)
{
    if (bytes == Garbage::bytes(bytes.size()))
        return QStringLiteral("garbage(%1)").arg(bytes.size());
    if (bytes == kCardDocument.toUtf8())
        return QStringLiteral("post card");
    if (bytes == Latin1Body::fromUtf8(kCardDocument.toUtf8()))
        return QStringLiteral("post card in Latin-1");
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QString escaped;
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        escaped += code < 0x80 ? QString(QChar(char16_t(code))) : QStringLiteral("\\x%1").arg(code, 2, 16, QChar(u'0'));
    }
    return escaped;
}

// The time units of the rows: the program's own second where nothing waits
// for a time-out, so that no answer is ever late; a few milliseconds where
// the fault makes every attempt of a kind run into one (60 units for an
// object, a thumbnail or a description, 120 for the favourites page, whose
// time-out the catalogue and the configuration inherit), long enough for
// every other answer of the run to come in time on a busy machine.
constexpr int kSecond = 1000;
constexpr int kScaledUnit = 5;

// What the run shows; "<host>" stands for the server's host and port.
const QString kError = QStringLiteral("Error: ");
const QString kClosed = QStringLiteral("The connection to <host> was closed before the answer was complete");
const QString kSilent = QStringLiteral("The request to <host> timed out: nothing arrived for 120 seconds");
const QString kTrickle = QStringLiteral("The request to <host> timed out: less than 1 KiB a second arrived for 30 seconds");
const QString kTooManyRedirects = QStringLiteral("The request to <host> failed: Too many redirects");
const QString kCorruptGzip
    = QStringLiteral("The answer from <host> could not be decoded: the compressed data is corrupt (incorrect data check)");
const QString kWhileGettingTheName = QStringLiteral(" while attempting to get Collection Name.");
const QString kServerNotFound = QStringLiteral("Error: Could not find a Vellora Server.  Please check the URL and try again.");
const QString kParsing = QStringLiteral(
    "Error: Error parsing My Favorites.  This can occur when an item stored in My Favorites is deleted from a "
    "Collection.  Please review My Favorites, delete any invalid items and rerun the import wizard.");
const QString kInvalidCatalogue = QStringLiteral("Error: Invalid Catalog File.");
const QString kCatalogueUnusable = QStringLiteral("Error: Error Parsing Catalog File while attempting to get Collection Name.");
const QString kConfigurationUnreadable = QStringLiteral("Config Error: Error parsing config file");
const QString kConfigurationEmpty = QStringLiteral(
    "Network Error: Error, unable to retrieve configuration file from server. The server is unavailable. ");
const QString kIcon = QStringLiteral("Error: Error downloading Icon");
const QString kCompoundDownload = QStringLiteral("Error: The compound object could not be downloaded.");
const QString kNotFinished = QStringLiteral("vellora-import: the import did not finish; nothing was written.");

// The manifest's lines: the image, the post card and its first face, each
// as read in full, without an object file, without fields (no
// configuration), or with empty values (no description).
const QString kImage = QStringLiteral("objects/Blätter_blüte-1.jpg \"image ä1\" JPG | Blüte 1 | Titel=Blüte 1, Schöpfer=Jörg 1");
const QString kCard = QStringLiteral("objects/Blätter_2.xml \"post card\" XML | Blüte 2 | Titel=Blüte 2, Schöpfer=Jörg 2");
const QString kFace = QStringLiteral("  page 0: objects/Blätter_3.jpg \"image ä3\" | Blüte 2 | Titel=Blüte 2, Schöpfer=Jörg 2");
const QString kImageMissing = QStringLiteral("null JPG | Blüte 1 | Titel=Blüte 1, Schöpfer=Jörg 1");
const QString kCardMissing = QStringLiteral("null XML | Blüte 2 | Titel=Blüte 2, Schöpfer=Jörg 2");
const QString kFaceMissing = QStringLiteral("  page 0: null | Blüte 2 | Titel=Blüte 2, Schöpfer=Jörg 2");
const QString kImageWithoutFields = QStringLiteral("objects/Blätter_blüte-1.jpg \"image ä1\" JPG |  | ");
const QString kCardWithoutFields = QStringLiteral("objects/Blätter_2.xml \"post card\" XML |  | ");
const QString kFaceWithoutFields = QStringLiteral("  page 0: objects/Blätter_3.jpg \"image ä3\" |  | ");
const QString kImageWithoutValues = QStringLiteral("objects/Blätter_blüte-1.jpg \"image ä1\" JPG |  | Titel=, Schöpfer=");
const QString kCardWithoutValues = QStringLiteral("objects/Blätter_2.xml \"post card\" XML |  | Titel=, Schöpfer=");
const QString kFaceWithoutValues = QStringLiteral("  page 0: objects/Blätter_3.jpg \"image ä3\" |  | Titel=, Schöpfer=");

// The line on standard output; "<server>" and "<out>" stand for the
// server's address and the output folder.
const QString kAllImported = QStringLiteral("Imported 2 items (3 files) from <server> into <out>.");
const QString kObjectsMissing
    = QStringLiteral("Imported 2 items (1 files) from <server> into <out>. 2 objects could not be downloaded.");
const QString kCardMissingImported
    = QStringLiteral("Imported 2 items (1 files) from <server> into <out>. 1 objects could not be downloaded.");

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Every file below `folder`, relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    for (const QString &entry : entriesOf(folder)) {
        const QString path = folder + u'/' + entry;
        if (QFileInfo(path).isDir()) {
            for (const QString &inner : filesBelow(path))
                files << entry + u'/' + inner;
        } else {
            files << entry;
        }
    }
    return files;
}

QString metadataText(const QJsonArray &metadata)
{
    QStringList fields;
    for (const QJsonValue &field : metadata)
        fields << field[QStringLiteral("name")].toString() + u'=' + field[QStringLiteral("value")].toString();
    return fields.join(QStringLiteral(", "));
}

} // namespace

class TestFaultMatrix : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyKindAgainstEveryFault_data();
    void everyKindAgainstEveryFault();

private:
    // The manifest's facts, a line an item and a line a page:
    // "<file> "<its bytes>" <media type> | <title> | <field>=<value>, ...".
    QStringList manifestFacts() const;
    QString fileFact(const QJsonValue &file) const;
    // manifest.json and the files it names, as filesBelow lists them.
    QStringList filesNamed() const;
    QJsonObject manifestObject() const;
    // One run of the current row against the server at `address`, held to the row's facts.
    void checkRun(QString address, bool sequential);

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<TestFiles::DataFolder> m_data;
    QString m_parent; // the output folder's parent, with a file of its own
    QString m_out;
};

void TestFaultMatrix::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<TestFiles::DataFolder>();
    writeData(*m_data);
    m_parent = m_work->filePath(QStringLiteral("imports"));
    m_out = m_parent + QStringLiteral("/import");
    QVERIFY(QDir().mkpath(m_parent));
    QFile other(m_parent + QStringLiteral("/earlier.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    QCOMPARE(other.write("kept"), 4);
}

void TestFaultMatrix::cleanup()
{
    m_data.reset();
    m_work.reset();
}

QString TestFaultMatrix::fileFact(const QJsonValue &file) const
{
    if (file.isNull())
        return QStringLiteral("null");
    return file.toString() + QStringLiteral(" \"") + shown(TestFiles::fileBytes(m_out + u'/' + file.toString())) + u'"';
}

QJsonObject TestFaultMatrix::manifestObject() const
{
    return QJsonDocument::fromJson(TestFiles::fileBytes(m_out + QStringLiteral("/manifest.json"))).object();
}

QStringList TestFaultMatrix::filesNamed() const
{
    QStringList named{QStringLiteral("manifest.json")};
    for (const QJsonValue &item : manifestObject()[QStringLiteral("items")].toArray()) {
        named << item[QStringLiteral("file")].toString();
        for (const QJsonValue &page : item[QStringLiteral("pages")].toArray())
            named << page[QStringLiteral("file")].toString();
    }
    named.removeAll(QString()); // null: no file
    named.removeDuplicates();
    named.sort();
    return named;
}

QStringList TestFaultMatrix::manifestFacts() const
{
    QStringList facts;
    for (const QJsonValue &item : manifestObject()[QStringLiteral("items")].toArray()) {
        facts << QStringLiteral("%1 %2 | %3 | %4")
                     .arg(fileFact(item[QStringLiteral("file")]), item[QStringLiteral("mediaType")].toString(),
                          item[QStringLiteral("title")].toString(),
                          metadataText(item[QStringLiteral("metadata")].toArray()));
        for (const QJsonValue &page : item[QStringLiteral("pages")].toArray()) {
            facts << QStringLiteral("  page %1: %2 | %3 | %4")
                         .arg(QString::number(page[QStringLiteral("index")].toInt()), fileFact(page[QStringLiteral("file")]),
                              page[QStringLiteral("title")].toString(),
                              metadataText(page[QStringLiteral("metadata")].toArray()));
        }
    }
    return facts;
}

void TestFaultMatrix::everyKindAgainstEveryFault_data()
{
    QTest::addColumn<QStringList>("targets");  // the requests of one kind
    QTest::addColumn<QString>("fault");        // as on the server's command line; none when empty
    QTest::addColumn<bool>("nobodyListens");   // the server's address is a port where nothing listens
    QTest::addColumn<int>("timeUnitMs");       // the HTTP component's time unit
    QTest::addColumn<QStringList>("messages"); // the lines on standard error but for the progress bar
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("manifest"); // its facts (see manifestFacts); none: nothing written
    QTest::addColumn<QString>("summary");      // the line on standard output

    QTest::newRow("no fault")
        << QStringList() << QString() << false << kSecond
        << QStringList{} << 0
        << QStringList{kImage, kCard, kFace}
        << kAllImported;

    // The favourites page: any failure ends the run before anything is
    // written. A refused connection is what no server at that address
    // means; a server can refuse only the connection, not one request, so
    // "refused" for every other kind is a reset before any answer.
    QTest::newRow("favourites page: refused (nothing listening)")
        << kFavoritesTargets << QString() << true << kSecond
        << QStringList{kServerNotFound, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("favourites page: refused (reset before any answer)")
        << kFavoritesTargets << QStringLiteral("reset") << false << kSecond
        << QStringList{kError + kClosed, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("favourites page: reset mid-body")
        << kFavoritesTargets << QStringLiteral("reset-mid-body") << false << kSecond
        << QStringList{kError + kClosed, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("favourites page: 404")
        << kFavoritesTargets << QStringLiteral("status:404") << false << kSecond
        << QStringList{kServerNotFound, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("favourites page: 500")
        << kFavoritesTargets << QStringLiteral("status:500") << false << kSecond
        << QStringList{kServerNotFound, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("favourites page: empty answer")
        << kFavoritesTargets << QStringLiteral("empty") << false << kSecond
        << QStringList{kServerNotFound, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("favourites page: silent past the time-out")
        << kFavoritesTargets << QStringLiteral("silent") << false << kScaledUnit
        << QStringList{kError + kSilent, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("favourites page: endless trickle")
        << kFavoritesTargets << QStringLiteral("slow-body") << false << kScaledUnit
        << QStringList{kError + kTrickle, kNotFinished} << 1
        << QStringList{}
        << QString();
    // Headers that trickle are held to the same rule as a body that does.
    QTest::newRow("favourites page: headers one byte at a time")
        << kFavoritesTargets << QStringLiteral("slow-headers") << false << kScaledUnit
        << QStringList{kError + kTrickle, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("favourites page: cut short")
        << kFavoritesTargets << QStringLiteral("close-mid-body") << false << kSecond
        << QStringList{kError + kClosed, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("favourites page: garbage bytes")
        << kFavoritesTargets << QStringLiteral("garbage:2048") << false << kSecond
        << QStringList{kServerNotFound, kNotFinished} << 1
        << QStringList{}
        << QString();
    // The page is read all the same: the image's path, "blüte-1.jpg" in
    // Latin-1, becomes "bl\uFFFDte-1.jpg", which the server does not have.
    QTest::newRow("favourites page: invalid UTF-8")
        << kFavoritesTargets << QStringLiteral("invalid-utf8") << false << kSecond
        << QStringList{} << 3
        << QStringList{kImageMissing, kCard, kFace}
        << QStringLiteral("Imported 2 items (2 files) from <server> into <out>. 1 objects could not be downloaded.");
    QTest::newRow("favourites page: redirect loop")
        << kFavoritesTargets << QStringLiteral("redirect-loop") << false << kSecond
        << QStringList{kError + kTooManyRedirects, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("favourites page: corrupt gzip")
        << kFavoritesTargets << QStringLiteral("gzip:bad-checksum") << false << kSecond
        << QStringList{kError + kCorruptGzip, kNotFinished} << 1
        << QStringList{}
        << QString();

    // The catalogue: without the collection's name there is no collection,
    // and the favourites cannot be read.
    QTest::newRow("catalogue: refused (reset before any answer)")
        << kCatalogueTargets << QStringLiteral("reset") << false << kSecond
        << QStringList{kError + kClosed + kWhileGettingTheName, kParsing, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("catalogue: reset mid-body")
        << kCatalogueTargets << QStringLiteral("reset-mid-body") << false << kSecond
        << QStringList{kError + kClosed + kWhileGettingTheName, kParsing, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("catalogue: 404")
        << kCatalogueTargets << QStringLiteral("status:404") << false << kSecond
        << QStringList{kInvalidCatalogue, kCatalogueUnusable, kParsing, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("catalogue: 500")
        << kCatalogueTargets << QStringLiteral("status:500") << false << kSecond
        << QStringList{kInvalidCatalogue, kCatalogueUnusable, kParsing, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("catalogue: empty answer")
        << kCatalogueTargets << QStringLiteral("empty") << false << kSecond
        << QStringList{kInvalidCatalogue, kCatalogueUnusable, kParsing, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("catalogue: silent past the time-out")
        << kCatalogueTargets << QStringLiteral("silent") << false << kScaledUnit
        << QStringList{kError + kSilent + kWhileGettingTheName, kParsing, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("catalogue: endless trickle")
        << kCatalogueTargets << QStringLiteral("slow-body") << false << kScaledUnit
        << QStringList{kError + kTrickle + kWhileGettingTheName, kParsing, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("catalogue: cut short")
        << kCatalogueTargets << QStringLiteral("close-mid-body") << false << kSecond
        << QStringList{kError + kClosed + kWhileGettingTheName, kParsing, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("catalogue: garbage bytes")
        << kCatalogueTargets << QStringLiteral("garbage:2048") << false << kSecond
        << QStringList{kInvalidCatalogue, kCatalogueUnusable, kParsing, kNotFinished} << 1
        << QStringList{}
        << QString();
    // The name is read with a replacement character, and so are the file
    // names made from it.
    QTest::newRow("catalogue: invalid UTF-8")
        << kCatalogueTargets << QStringLiteral("invalid-utf8") << false << kSecond
        << QStringList{} << 0
        << QStringList{QStringLiteral("objects/Bl\uFFFDtter_blüte-1.jpg \"image ä1\" JPG | Blüte 1 | Titel=Blüte 1, Schöpfer=Jörg 1"),
                       QStringLiteral("objects/Bl\uFFFDtter_2.xml \"post card\" XML | Blüte 2 | Titel=Blüte 2, Schöpfer=Jörg 2"),
                       QStringLiteral("  page 0: objects/Bl\uFFFDtter_3.jpg \"image ä3\" | Blüte 2 | Titel=Blüte 2, Schöpfer=Jörg 2")}
        << kAllImported;
    QTest::newRow("catalogue: redirect loop")
        << kCatalogueTargets << QStringLiteral("redirect-loop") << false << kSecond
        << QStringList{kError + kTooManyRedirects + kWhileGettingTheName, kParsing, kNotFinished} << 1
        << QStringList{}
        << QString();
    QTest::newRow("catalogue: corrupt gzip")
        << kCatalogueTargets << QStringLiteral("gzip:bad-checksum") << false << kSecond
        << QStringList{kError + kCorruptGzip + kWhileGettingTheName, kParsing, kNotFinished} << 1
        << QStringList{}
        << QString();

    // The field configuration: a collection without one has no fields, and
    // the import goes on without metadata. A fetch that fails is silent; an
    // empty answer and an answer that is no configuration (an error page,
    // noise) say so.
    QTest::newRow("field configuration: refused (reset before any answer)")
        << kConfigurationTargets << QStringLiteral("reset") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutFields, kCardWithoutFields, kFaceWithoutFields}
        << kAllImported;
    QTest::newRow("field configuration: reset mid-body")
        << kConfigurationTargets << QStringLiteral("reset-mid-body") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutFields, kCardWithoutFields, kFaceWithoutFields}
        << kAllImported;
    QTest::newRow("field configuration: 404")
        << kConfigurationTargets << QStringLiteral("status:404") << false << kSecond
        << QStringList{kConfigurationUnreadable} << 0
        << QStringList{kImageWithoutFields, kCardWithoutFields, kFaceWithoutFields}
        << kAllImported;
    QTest::newRow("field configuration: 500")
        << kConfigurationTargets << QStringLiteral("status:500") << false << kSecond
        << QStringList{kConfigurationUnreadable} << 0
        << QStringList{kImageWithoutFields, kCardWithoutFields, kFaceWithoutFields}
        << kAllImported;
    QTest::newRow("field configuration: empty answer")
        << kConfigurationTargets << QStringLiteral("empty") << false << kSecond
        << QStringList{kConfigurationEmpty} << 0
        << QStringList{kImageWithoutFields, kCardWithoutFields, kFaceWithoutFields}
        << kAllImported;
    QTest::newRow("field configuration: silent past the time-out")
        << kConfigurationTargets << QStringLiteral("silent") << false << kScaledUnit
        << QStringList{} << 0
        << QStringList{kImageWithoutFields, kCardWithoutFields, kFaceWithoutFields}
        << kAllImported;
    QTest::newRow("field configuration: endless trickle")
        << kConfigurationTargets << QStringLiteral("slow-body") << false << kScaledUnit
        << QStringList{} << 0
        << QStringList{kImageWithoutFields, kCardWithoutFields, kFaceWithoutFields}
        << kAllImported;
    QTest::newRow("field configuration: cut short")
        << kConfigurationTargets << QStringLiteral("close-mid-body") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutFields, kCardWithoutFields, kFaceWithoutFields}
        << kAllImported;
    QTest::newRow("field configuration: garbage bytes")
        << kConfigurationTargets << QStringLiteral("garbage:2048") << false << kSecond
        << QStringList{kConfigurationUnreadable} << 0
        << QStringList{kImageWithoutFields, kCardWithoutFields, kFaceWithoutFields}
        << kAllImported;
    QTest::newRow("field configuration: invalid UTF-8")
        << kConfigurationTargets << QStringLiteral("invalid-utf8") << false << kSecond
        << QStringList{} << 0
        << QStringList{QStringLiteral("objects/Blätter_blüte-1.jpg \"image ä1\" JPG | Blüte 1 | Titel=Blüte 1, Sch\uFFFDpfer=Jörg 1"),
                       QStringLiteral("objects/Blätter_2.xml \"post card\" XML | Blüte 2 | Titel=Blüte 2, Sch\uFFFDpfer=Jörg 2"),
                       QStringLiteral("  page 0: objects/Blätter_3.jpg \"image ä3\" | Blüte 2 | Titel=Blüte 2, Sch\uFFFDpfer=Jörg 2")}
        << kAllImported;
    QTest::newRow("field configuration: redirect loop")
        << kConfigurationTargets << QStringLiteral("redirect-loop") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutFields, kCardWithoutFields, kFaceWithoutFields}
        << kAllImported;
    QTest::newRow("field configuration: corrupt gzip")
        << kConfigurationTargets << QStringLiteral("gzip:bad-checksum") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutFields, kCardWithoutFields, kFaceWithoutFields}
        << kAllImported;

    // The descriptions: each is asked for four times; one that never comes
    // leaves its values empty, silently.
    QTest::newRow("description: refused (reset before any answer)")
        << kDescriptionTargets << QStringLiteral("reset") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutValues, kCardWithoutValues, kFaceWithoutValues}
        << kAllImported;
    QTest::newRow("description: reset mid-body")
        << kDescriptionTargets << QStringLiteral("reset-mid-body") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutValues, kCardWithoutValues, kFaceWithoutValues}
        << kAllImported;
    QTest::newRow("description: 404")
        << kDescriptionTargets << QStringLiteral("status:404") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutValues, kCardWithoutValues, kFaceWithoutValues}
        << kAllImported;
    QTest::newRow("description: 500")
        << kDescriptionTargets << QStringLiteral("status:500") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutValues, kCardWithoutValues, kFaceWithoutValues}
        << kAllImported;
    QTest::newRow("description: empty answer")
        << kDescriptionTargets << QStringLiteral("empty") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutValues, kCardWithoutValues, kFaceWithoutValues}
        << kAllImported;
    QTest::newRow("description: silent past the time-out")
        << kDescriptionTargets << QStringLiteral("silent") << false << kScaledUnit
        << QStringList{} << 0
        << QStringList{kImageWithoutValues, kCardWithoutValues, kFaceWithoutValues}
        << kAllImported;
    QTest::newRow("description: endless trickle")
        << kDescriptionTargets << QStringLiteral("slow-body") << false << kScaledUnit
        << QStringList{} << 0
        << QStringList{kImageWithoutValues, kCardWithoutValues, kFaceWithoutValues}
        << kAllImported;
    QTest::newRow("description: cut short")
        << kDescriptionTargets << QStringLiteral("close-mid-body") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutValues, kCardWithoutValues, kFaceWithoutValues}
        << kAllImported;
    QTest::newRow("description: garbage bytes")
        << kDescriptionTargets << QStringLiteral("garbage:2048") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutValues, kCardWithoutValues, kFaceWithoutValues}
        << kAllImported;
    // Read with replacement characters where Latin-1's upper half was.
    QTest::newRow("description: invalid UTF-8")
        << kDescriptionTargets << QStringLiteral("invalid-utf8") << false << kSecond
        << QStringList{} << 0
        << QStringList{QStringLiteral("objects/Blätter_blüte-1.jpg \"image ä1\" JPG | Bl\uFFFDte 1 | Titel=Bl\uFFFDte 1, Schöpfer=J\uFFFDrg 1"),
                       QStringLiteral("objects/Blätter_2.xml \"post card\" XML | Bl\uFFFDte 2 | Titel=Bl\uFFFDte 2, Schöpfer=J\uFFFDrg 2"),
                       QStringLiteral("  page 0: objects/Blätter_3.jpg \"image ä3\" | Bl\uFFFDte 2 | Titel=Bl\uFFFDte 2, Schöpfer=J\uFFFDrg 2")}
        << kAllImported;
    QTest::newRow("description: redirect loop")
        << kDescriptionTargets << QStringLiteral("redirect-loop") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutValues, kCardWithoutValues, kFaceWithoutValues}
        << kAllImported;
    QTest::newRow("description: corrupt gzip")
        << kDescriptionTargets << QStringLiteral("gzip:bad-checksum") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImageWithoutValues, kCardWithoutValues, kFaceWithoutValues}
        << kAllImported;

    // The thumbnails: each one that cannot be had is one message; the
    // import goes on without it.
    QTest::newRow("thumbnail: refused (reset before any answer)")
        << kThumbnailTargets << QStringLiteral("reset") << false << kSecond
        << QStringList{kIcon, kIcon} << 0
        << QStringList{kImage, kCard, kFace}
        << kAllImported;
    QTest::newRow("thumbnail: reset mid-body")
        << kThumbnailTargets << QStringLiteral("reset-mid-body") << false << kSecond
        << QStringList{kIcon, kIcon} << 0
        << QStringList{kImage, kCard, kFace}
        << kAllImported;
    QTest::newRow("thumbnail: 404")
        << kThumbnailTargets << QStringLiteral("status:404") << false << kSecond
        << QStringList{kIcon, kIcon} << 0
        << QStringList{kImage, kCard, kFace}
        << kAllImported;
    QTest::newRow("thumbnail: 500")
        << kThumbnailTargets << QStringLiteral("status:500") << false << kSecond
        << QStringList{kIcon, kIcon} << 0
        << QStringList{kImage, kCard, kFace}
        << kAllImported;
    QTest::newRow("thumbnail: empty answer")
        << kThumbnailTargets << QStringLiteral("empty") << false << kSecond
        << QStringList{kIcon, kIcon} << 0
        << QStringList{kImage, kCard, kFace}
        << kAllImported;
    QTest::newRow("thumbnail: silent past the time-out")
        << kThumbnailTargets << QStringLiteral("silent") << false << kScaledUnit
        << QStringList{kIcon, kIcon} << 0
        << QStringList{kImage, kCard, kFace}
        << kAllImported;
    QTest::newRow("thumbnail: endless trickle")
        << kThumbnailTargets << QStringLiteral("slow-body") << false << kScaledUnit
        << QStringList{kIcon, kIcon} << 0
        << QStringList{kImage, kCard, kFace}
        << kAllImported;
    QTest::newRow("thumbnail: cut short")
        << kThumbnailTargets << QStringLiteral("close-mid-body") << false << kSecond
        << QStringList{kIcon, kIcon} << 0
        << QStringList{kImage, kCard, kFace}
        << kAllImported;
    // Bytes are kept as they come: the thumbnail, noise or Latin-1, stays
    // in the working folder and is no part of the import.
    QTest::newRow("thumbnail: garbage bytes")
        << kThumbnailTargets << QStringLiteral("garbage:2048") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImage, kCard, kFace}
        << kAllImported;
    QTest::newRow("thumbnail: invalid UTF-8")
        << kThumbnailTargets << QStringLiteral("invalid-utf8") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImage, kCard, kFace}
        << kAllImported;
    QTest::newRow("thumbnail: redirect loop")
        << kThumbnailTargets << QStringLiteral("redirect-loop") << false << kSecond
        << QStringList{kIcon, kIcon} << 0
        << QStringList{kImage, kCard, kFace}
        << kAllImported;
    QTest::newRow("thumbnail: corrupt gzip")
        << kThumbnailTargets << QStringLiteral("gzip:bad-checksum") << false << kSecond
        << QStringList{kIcon, kIcon} << 0
        << QStringList{kImage, kCard, kFace}
        << kAllImported;

    // The objects (the image and the face the host shows): one that cannot
    // be had is null in the manifest, and the exit status says so.
    QTest::newRow("object: refused (reset before any answer)")
        << kObjectTargets << QStringLiteral("reset") << false << kSecond
        << QStringList{} << 3
        << QStringList{kImageMissing, kCard, kFaceMissing}
        << kObjectsMissing;
    QTest::newRow("object: reset mid-body")
        << kObjectTargets << QStringLiteral("reset-mid-body") << false << kSecond
        << QStringList{} << 3
        << QStringList{kImageMissing, kCard, kFaceMissing}
        << kObjectsMissing;
    QTest::newRow("object: 404")
        << kObjectTargets << QStringLiteral("status:404") << false << kSecond
        << QStringList{} << 3
        << QStringList{kImageMissing, kCard, kFaceMissing}
        << kObjectsMissing;
    QTest::newRow("object: 500")
        << kObjectTargets << QStringLiteral("status:500") << false << kSecond
        << QStringList{} << 3
        << QStringList{kImageMissing, kCard, kFaceMissing}
        << kObjectsMissing;
    QTest::newRow("object: empty answer")
        << kObjectTargets << QStringLiteral("empty") << false << kSecond
        << QStringList{} << 3
        << QStringList{kImageMissing, kCard, kFaceMissing}
        << kObjectsMissing;
    QTest::newRow("object: silent past the time-out")
        << kObjectTargets << QStringLiteral("silent") << false << kScaledUnit
        << QStringList{} << 3
        << QStringList{kImageMissing, kCard, kFaceMissing}
        << kObjectsMissing;
    QTest::newRow("object: endless trickle")
        << kObjectTargets << QStringLiteral("slow-body") << false << kScaledUnit
        << QStringList{} << 3
        << QStringList{kImageMissing, kCard, kFaceMissing}
        << kObjectsMissing;
    QTest::newRow("object: cut short")
        << kObjectTargets << QStringLiteral("close-mid-body") << false << kSecond
        << QStringList{} << 3
        << QStringList{kImageMissing, kCard, kFaceMissing}
        << kObjectsMissing;
    // Without a length only the end of the connection ends the body: a reset
    // is no end. Two lengths that differ leave the end unknown.
    QTest::newRow("object: cut short, no length announced")
        << kObjectTargets << QStringLiteral("reset-unannounced") << false << kSecond
        << QStringList{} << 3
        << QStringList{kImageMissing, kCard, kFaceMissing}
        << kObjectsMissing;
    QTest::newRow("object: conflicting lengths")
        << kObjectTargets << QStringLiteral("conflicting-lengths") << false << kSecond
        << QStringList{} << 3
        << QStringList{kImageMissing, kCard, kFaceMissing}
        << kObjectsMissing;
    // Bytes are saved as they come: noise and Latin-1 alike, exit 0.
    QTest::newRow("object: garbage bytes")
        << kObjectTargets << QStringLiteral("garbage:2048") << false << kSecond
        << QStringList{} << 0
        << QStringList{QStringLiteral("objects/Blätter_blüte-1.jpg \"garbage(2048)\" JPG | Blüte 1 | Titel=Blüte 1, Schöpfer=Jörg 1"),
                       kCard,
                       QStringLiteral("  page 0: objects/Blätter_3.jpg \"garbage(2048)\" | Blüte 2 | Titel=Blüte 2, Schöpfer=Jörg 2")}
        << kAllImported;
    QTest::newRow("object: invalid UTF-8")
        << kObjectTargets << QStringLiteral("invalid-utf8") << false << kSecond
        << QStringList{} << 0
        << QStringList{QStringLiteral("objects/Blätter_blüte-1.jpg \"image \\xe41\" JPG | Blüte 1 | Titel=Blüte 1, Schöpfer=Jörg 1"),
                       kCard,
                       QStringLiteral("  page 0: objects/Blätter_3.jpg \"image \\xe43\" | Blüte 2 | Titel=Blüte 2, Schöpfer=Jörg 2")}
        << kAllImported;
    QTest::newRow("object: redirect loop")
        << kObjectTargets << QStringLiteral("redirect-loop") << false << kSecond
        << QStringList{} << 3
        << QStringList{kImageMissing, kCard, kFaceMissing}
        << kObjectsMissing;
    QTest::newRow("object: corrupt gzip")
        << kObjectTargets << QStringLiteral("gzip:bad-checksum") << false << kSecond
        << QStringList{} << 3
        << QStringList{kImageMissing, kCard, kFaceMissing}
        << kObjectsMissing;

    // The post card's document: without it the card has no pages; the host
    // asks for it once more as the card's object, in vain.
    QTest::newRow("compound document: refused (reset before any answer)")
        << kCompoundTargets << QStringLiteral("reset") << false << kSecond
        << QStringList{kCompoundDownload} << 3
        << QStringList{kImage, kCardMissing}
        << kCardMissingImported;
    QTest::newRow("compound document: reset mid-body")
        << kCompoundTargets << QStringLiteral("reset-mid-body") << false << kSecond
        << QStringList{kCompoundDownload} << 3
        << QStringList{kImage, kCardMissing}
        << kCardMissingImported;
    QTest::newRow("compound document: 404")
        << kCompoundTargets << QStringLiteral("status:404") << false << kSecond
        << QStringList{kCompoundDownload} << 3
        << QStringList{kImage, kCardMissing}
        << kCardMissingImported;
    QTest::newRow("compound document: 500")
        << kCompoundTargets << QStringLiteral("status:500") << false << kSecond
        << QStringList{kCompoundDownload} << 3
        << QStringList{kImage, kCardMissing}
        << kCardMissingImported;
    QTest::newRow("compound document: empty answer")
        << kCompoundTargets << QStringLiteral("empty") << false << kSecond
        << QStringList{kCompoundDownload} << 3
        << QStringList{kImage, kCardMissing}
        << kCardMissingImported;
    QTest::newRow("compound document: silent past the time-out")
        << kCompoundTargets << QStringLiteral("silent") << false << kScaledUnit
        << QStringList{kCompoundDownload} << 3
        << QStringList{kImage, kCardMissing}
        << kCardMissingImported;
    QTest::newRow("compound document: endless trickle")
        << kCompoundTargets << QStringLiteral("slow-body") << false << kScaledUnit
        << QStringList{kCompoundDownload} << 3
        << QStringList{kImage, kCardMissing}
        << kCardMissingImported;
    QTest::newRow("compound document: cut short")
        << kCompoundTargets << QStringLiteral("close-mid-body") << false << kSecond
        << QStringList{kCompoundDownload} << 3
        << QStringList{kImage, kCardMissing}
        << kCardMissingImported;
    // Noise is no compound object: the card has no pages, and its object is
    // the noise as it came.
    QTest::newRow("compound document: garbage bytes")
        << kCompoundTargets << QStringLiteral("garbage:2048") << false << kSecond
        << QStringList{QStringLiteral("Error: Unsupported Document Type.")} << 0
        << QStringList{kImage,
                       QStringLiteral("objects/Blätter_2.xml \"garbage(2048)\" XML | Blüte 2 | Titel=Blüte 2, Schöpfer=Jörg 2")}
        << QStringLiteral("Imported 2 items (2 files) from <server> into <out>.");
    // Read all the same (its title alone has such characters) and saved as
    // it came.
    QTest::newRow("compound document: invalid UTF-8")
        << kCompoundTargets << QStringLiteral("invalid-utf8") << false << kSecond
        << QStringList{} << 0
        << QStringList{kImage,
                       QStringLiteral("objects/Blätter_2.xml \"post card in Latin-1\" XML | Blüte 2 | Titel=Blüte 2, Schöpfer=Jörg 2"),
                       kFace}
        << kAllImported;
    QTest::newRow("compound document: redirect loop")
        << kCompoundTargets << QStringLiteral("redirect-loop") << false << kSecond
        << QStringList{kCompoundDownload} << 3
        << QStringList{kImage, kCardMissing}
        << kCardMissingImported;
    QTest::newRow("compound document: corrupt gzip")
        << kCompoundTargets << QStringLiteral("gzip:bad-checksum") << false << kSecond
        << QStringList{kCompoundDownload} << 3
        << QStringList{kImage, kCardMissing}
        << kCardMissingImported;
}

void TestFaultMatrix::everyKindAgainstEveryFault()
{
    QFETCH(QStringList, targets);
    QFETCH(QString, fault);

    // The run fetching ahead, then the one that makes each request when the
    // course asks for it: both are held to the same facts, and no address is
    // answered for more attempts (or fewer) in the first. (A request fetched
    // ahead that the server leaves unanswered for long is asked again beside
    // it, and the one that ends last is left unanswered, or, answered at
    // once with it, is the same attempt.)
    QStringList requests[2];
    for (const bool sequential : {false, true}) {
        ServerThread server(m_data->root());
        if (!fault.isEmpty()) {
            for (const QString &target : targets)
                server.server().setFault(target, Fault::fromText(fault).value());
        }
        checkRun(server.baseUrl(), sequential);
        if (QTest::currentTestFailed()) {
            qWarning("in the run %s", sequential ? "with --sequential" : "fetching ahead");
            return;
        }
        requests[sequential] = RequestLog::answeredAttemptsOf(server.server().loggedRequests());
        requests[sequential].sort();
        QVERIFY(QDir(m_out).removeRecursively());
    }
    // libcurl sends a GET again by itself, once, when a kept-alive
    // connection is reset before any byte of the answer came (the server may
    // have closed it just as the request left); whether a request met such a
    // connection depends on the mode. Those rows ask for the same addresses;
    // the others the same number of times.
    if (fault == u"reset") {
        const QSet<QString> ahead(requests[false].cbegin(), requests[false].cend());
        const QSet<QString> asked(requests[true].cbegin(), requests[true].cend());
        QCOMPARE(ahead, asked);
    } else {
        QCOMPARE(requests[false], requests[true]);
    }
}

void TestFaultMatrix::checkRun(QString address, bool sequential)
{
    QFETCH(bool, nobodyListens);
    QFETCH(int, timeUnitMs);
    QFETCH(QStringList, messages);
    QFETCH(int, exitCode);
    QFETCH(QStringList, manifest);
    QFETCH(QString, summary);

    if (nobodyListens) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        address = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    }
    const ImportRun import(QStringLiteral(VELLORA_IMPORT_EXE), m_work->path());
    QStringList workBefore = entriesOf(m_work->path());
    if (!workBefore.contains(QStringLiteral("settings")))
        workBefore << QStringLiteral("settings");
    workBefore.sort();

    const ImportRun::Result run
        = import.run({.server = address, .out = m_out, .sequential = sequential, .timeUnitMs = timeUnitMs});
    QVERIFY(run.started);
    QVERIFY(!run.killedAtGuard);
    QCOMPARE(run.messages, messages.replaceInStrings(QStringLiteral("<host>"), address.mid(7)));
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.output, summary.isEmpty() ? QString()
                                           : summary.replace(QStringLiteral("<server>"), address)
                                                     .replace(QStringLiteral("<out>"), m_out)
                                                 + u'\n');
    const bool written = !manifest.isEmpty();
    QCOMPARE(QFileInfo::exists(m_out), written);
    if (written) {
        QCOMPARE(manifestFacts(), manifest);
        // Nothing under a final name but what the manifest names.
        QCOMPARE(filesBelow(m_out), filesNamed());
    }

    // Nothing anywhere else: the output folder's parent, the work folder
    // (whose settings folder keeps the server's URL, as Next does), the
    // temporary directory and the user's folder in it.
    QStringList parentAfter{QStringLiteral("earlier.txt")};
    if (written)
        parentAfter << QStringLiteral("import");
    QCOMPARE(entriesOf(m_parent), parentAfter);
    QCOMPARE(TestFiles::fileBytes(m_parent + QStringLiteral("/earlier.txt")), QByteArray("kept"));
    QCOMPARE(entriesOf(m_work->path()), workBefore);
    const QString userFolder = ImportRun::userFolderOf(m_work->path());
    QStringList leftovers = entriesOf(ImportRun::temporaryDirectoryOf(m_work->path()));
    leftovers.removeAll(QFileInfo(userFolder).fileName());
    leftovers += entriesOf(userFolder);
    QCOMPARE(leftovers, QStringList());
}

QTEST_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
