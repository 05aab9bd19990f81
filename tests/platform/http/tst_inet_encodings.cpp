// Compressed answers: a text answer is decoded by the component and counts
// only when its stream decodes completely; a byte answer is asked for as it
// is, and one that comes compressed all the same fails before anything is
// written.

#include "ErrorOf.h"
#include "platform/http/Inet.h"
#include "platform/NumberedError.h"

#include "ServerThread.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QTest>
#include <QUrl>

using namespace std::chrono_literals;

// Registering Fault as a metatype lets it be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Fault)

namespace {

// Both files are written into a temporary data folder in initTestCase and served from there.
const QString kText = QStringLiteral("/text.txt");
const QString kObject = QStringLiteral("/object.bin");

// 200,000 bytes of readable text, and of bytes of every value.
QByteArray textBytes()
{
    QByteArray text;
    // Numbered lines are added until the text reaches at least 200000 bytes. Its repetition makes
    // it compress well.
    for (int line = 1; text.size() < 200000; ++line)
        text += "line " + QByteArray::number(line) + " of a compressible answer\n";
    // Truncating makes the size exactly 200000, so the last line may be cut off partway.
    text.truncate(200000);
    return text;
}

QByteArray objectBytes()
{
    QByteArray bytes(200000, Qt::Uninitialized);
    // Fixed seed: every call gives the same bytes, so tests can compare a fetched body against a
    // new call.
    quint32 state = 12345;
    for (char &byte : bytes) {
        // The 32-bit state wraps modulo 2^32, and its top 8 bits become each byte. The result
        // compresses poorly and uses every byte value.
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    return bytes;
}

using Flaw = Fault::Flaw;

} // namespace

class TestInetEncodings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void compressedTextIsDecoded_data();
    void compressedTextIsDecoded();
    void textThatDoesNotDecodeFails_data();
    void textThatDoesNotDecodeFails();
    void bytesAreAskedForAsTheyAre();
    void bytesCompressedAllTheSameFail_data();
    void bytesCompressedAllTheSameFail();

private:
    QString host() const { return QUrl(m_server->baseUrl()).authority(); }

    // The server is built once over this folder and shared by all tests. init clears its faults,
    // while the client is rebuilt for each test.
    TestFiles::DataFolder m_data;
    std::unique_ptr<ServerThread> m_server;
    std::unique_ptr<Inet> m_inet;
};

void TestInetEncodings::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_data.write(kText, textBytes()));
    QVERIFY(m_data.write(kObject, objectBytes()));
    m_server = std::make_unique<ServerThread>(m_data.root());
}

void TestInetEncodings::init()
{
    m_server->server().clearFaults();
    m_inet = std::make_unique<Inet>();
    m_inet->setTimeUnit(10ms);
    m_inet->setRequestTimeout(5000);
}

void TestInetEncodings::compressedTextIsDecoded_data()
{
    QTest::addColumn<Fault>("fault");
    // A zero delay sends the text uncompressed, as the baseline for the compressed rows.
    QTest::newRow("as it is") << Fault::delay(0);
    QTest::newRow("gzip") << Fault::compressed("gzip");
    QTest::newRow("deflate") << Fault::compressed("deflate");
    // Unasked rows compress the answer whatever the client said it accepts. The text form decodes
    // them all the same.
    QTest::newRow("gzip, whatever was accepted") << Fault::compressed("gzip", Flaw::Unasked);
    QTest::newRow("deflate, whatever was accepted") << Fault::compressed("deflate", Flaw::Unasked);
}

void TestInetEncodings::compressedTextIsDecoded()
{
    QFETCH(Fault, fault);
    m_server->server().setFault(kText, fault);
    int status = 0;
    // The text is plain ASCII, so decoding it as Latin-1 gives the same string as decoding it as
    // UTF-8.
    QCOMPARE(m_inet->openUrl(m_server->baseUrl() + kText, &status), QString::fromLatin1(textBytes()));
    QCOMPARE(status, 200);
}

void TestInetEncodings::textThatDoesNotDecodeFails_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<qint32>("error");
    // The port is known only once the server is running, so the descriptions hold HOST, which is
    // replaced when the test runs.
    QTest::addColumn<QString>("description"); // HOST: the server

    const QString endsEarly = QStringLiteral("The answer from HOST could not be decoded: the compressed data ends early");
    const QString followed = QStringLiteral(
        "The answer from HOST could not be decoded: data follows the end of the compressed stream");
    const QString corrupt = QStringLiteral(
        "The answer from HOST could not be decoded: the compressed data is corrupt (incorrect data check)");
    const QString closed = QStringLiteral("The connection to HOST was closed before the answer was complete");
    for (const char *encoding : {"gzip", "deflate"}) {
        const QByteArray name(encoding);
        // The length header matches the cut stream, so the transfer itself completes and only the
        // decoder finds the data incomplete.
        QTest::addRow("%s cut short, with its honest length", encoding)
            << Fault::compressed(name, Flaw::Cut) << ErrorNumber::InetNetworkError << endsEarly;
        // Closing partway fails as lost connection and not as a decode error.
        QTest::addRow("%s closed halfway", encoding)
            << Fault::compressed(name, Flaw::CloseMidBody) << ErrorNumber::InetConnectionLost << closed;
        QTest::addRow("%s followed by junk", encoding)
            << Fault::compressed(name, Flaw::TrailingJunk) << ErrorNumber::InetNetworkError << followed;
        QTest::addRow("%s with a bad checksum", encoding)
            << Fault::compressed(name, Flaw::BadChecksum) << ErrorNumber::InetNetworkError << corrupt;
        // 1 GiB from about 1 MiB: it is not inflated beyond the text limit.
        QTest::addRow("%s bomb", encoding) << Fault::compressed(name, Flaw::Bomb) << ErrorNumber::InetTooLarge
                                           << QStringLiteral("The answer from HOST is larger than 32 MiB");
    }
}

void TestInetEncodings::textThatDoesNotDecodeFails()
{
    QFETCH(Fault, fault);
    QFETCH(qint32, error);
    QFETCH(QString, description);
    m_server->server().setFault(kText, fault);
    QString failure;
    QCOMPARE(errorOf([&] { m_inet->openUrl(m_server->baseUrl() + kText); }, &failure), error);
    // replace changes the fetched description in place before the comparison.
    QCOMPARE(failure, description.replace(QStringLiteral("HOST"), host()));
    QVERIFY(!m_inet->stillExecuting());
    // The component is usable again.
    m_server->server().clearFaults();
    QCOMPARE(m_inet->openUrl(m_server->baseUrl() + kText), QString::fromLatin1(textBytes()));
}

void TestInetEncodings::bytesAreAskedForAsTheyAre()
{
    // A server that compresses what the client accepts sends the object as it is.
    m_server->server().setFault(kObject, Fault::compressed("gzip"));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // The full uncompressed object reaches the sink. This shows that the byte request did not
    // accept gzip, since this fault compresses only when the client accepts it.
    QCOMPARE(m_inet->openUrl(m_server->baseUrl() + kObject, sink), qint64(objectBytes().size()));
    QCOMPARE(sink.data(), objectBytes());
}

void TestInetEncodings::bytesCompressedAllTheSameFail_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("encoding");
    for (const char *encoding : {"gzip", "deflate"}) {
        const QByteArray name(encoding);
        const QString shown = QString::fromLatin1(encoding);
        // Every row fails in the same way, the valid stream included, so the check on the encoding
        // comes before any attention to the compressed data.
        QTest::addRow("%s, a valid stream", encoding) << Fault::compressed(name, Flaw::Unasked) << shown;
        QTest::addRow("%s cut short", encoding) << Fault::compressed(name, Flaw::Cut) << shown;
        QTest::addRow("%s closed halfway", encoding) << Fault::compressed(name, Flaw::CloseMidBody) << shown;
        QTest::addRow("%s followed by junk", encoding) << Fault::compressed(name, Flaw::TrailingJunk) << shown;
        QTest::addRow("%s bomb", encoding) << Fault::compressed(name, Flaw::Bomb) << shown;
    }
}

void TestInetEncodings::bytesCompressedAllTheSameFail()
{
    QFETCH(Fault, fault);
    QFETCH(QString, encoding);
    m_server->server().setFault(kObject, fault);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QString failure;
    QCOMPARE(errorOf([&] { m_inet->openUrl(m_server->baseUrl() + kObject, sink); }, &failure),
             ErrorNumber::InetNetworkError);
    QCOMPARE(failure,
             QStringLiteral("The answer from %1 is in an encoding that was not asked for (%2)").arg(host(), encoding));
    // Not even a partial body is written before the encoding is refused.
    QCOMPARE(sink.data(), QByteArray()); // nothing of it is kept
    QVERIFY(!m_inet->stillExecuting());
}

QTEST_GUILESS_MAIN(TestInetEncodings)
#include "tst_inet_encodings.moc"
