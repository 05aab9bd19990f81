// Answers built to get past the HTTP component's checks: heads that smuggle
// a second status line or a transfer coding nobody asked for, trailers, byte
// answers beyond their limit or beyond the disk, error pages without end.

#include "ErrorOf.h"
#include "platform/AtomicFile.h"
#include "platform/DiskSpace.h"
#include "platform/NumberedError.h"
#include "platform/http/HttpLimits.h"
#include "platform/http/Inet.h"

#include "ServerThread.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <zlib.h>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(Fault)

namespace {

const QString kTarget = QStringLiteral("/answer.txt");
const QString kLarge = QStringLiteral("/large.txt");
constexpr qint64 kLargeSize = 256 * 1024;

QByteArray gzipped(const QByteArray &text)
{
    z_stream z = {};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(text.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// A head of `lines` header lines, every `every`-th of them beginning as a
// status line does (with a colon, as libcurl takes a header line).
QByteArray headWithStatusLikeLines(int lines, int every)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n";
    for (int line = 1; line <= lines; ++line)
        head += (line % every == 0 ? "HTTP/1.1: " + QByteArray::number(line) : "X-Line-" + QByteArray::number(line) + ": x") + "\r\n";
    return head + "\r\nok";
}

} // namespace

class TestInetHostileAnswers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void smuggledHeadsFail_data();
    void smuggledHeadsFail();
    void trailersComeAfterTheLengthIsSettled();
    void byteAnswerBeyondItsLimitFails_data();
    void byteAnswerBeyondItsLimitFails();
    void errorPageIsReadOnlySoFar();
    void answerBeyondTheDiskFailsBeforeItIsWritten();

private:
    QString host() const { return QUrl(m_server->baseUrl()).authority(); }
    QString address(const QString &path) const { return m_server->baseUrl() + path; }

    TestFiles::DataFolder m_data;
    std::unique_ptr<ServerThread> m_server;
    std::unique_ptr<Inet> m_inet;
};

void TestInetHostileAnswers::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_data.write(kLarge, QByteArray(kLargeSize, 'x')));
    m_server = std::make_unique<ServerThread>(m_data.root());
}

void TestInetHostileAnswers::init()
{
    m_server->server().clearFaults();
    m_inet = std::make_unique<Inet>();
    // A hundredth of the program's second: the low-speed window is 300 ms.
    m_inet->setTimeUnit(10ms);
    m_inet->setRequestTimeout(1000);
}

void TestInetHostileAnswers::smuggledHeadsFail_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint32>("error");
    QTest::addColumn<QString>("description"); // %1: the server's host and port

    // A line that begins as a status line in the middle of a head is a
    // header line: it neither forgets the first length nor restarts the count.
    QTest::newRow("a status line between two lengths")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nHTTP/1.1: x\r\nContent-Length: 5\r\n\r\n0123456789")
        << qint32(ErrorNumber::InetNetworkError) << QStringLiteral("The answer from %1 announces conflicting lengths");
    QTest::newRow("5000 lines, a status line every 90")
        << headWithStatusLikeLines(5000, 90) << qint32(ErrorNumber::InetTooLarge)
        << QStringLiteral("The headers of the answer from %1 are too large (more than 256 KiB, 100 lines or 100 KiB "
                          "in a line)");
    // Only chunked is undone; any other coding would reach the caller as it came.
    const QByteArray compressed = gzipped("a catalogue\n");
    QTest::newRow("gzip as a transfer coding")
        << "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: gzip\r\nConnection: close\r\n\r\n"
               + compressed
        << qint32(ErrorNumber::InetNetworkError)
        << QStringLiteral("The answer from %1 is in a transfer coding that was not asked for");
    QTest::newRow("gzip, then chunked")
        << "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
               + QByteArray::number(compressed.size(), 16) + "\r\n" + compressed + "\r\n0\r\n\r\n"
        << qint32(ErrorNumber::InetNetworkError)
        << QStringLiteral("The answer from %1 is in a transfer coding that was not asked for");
}

void TestInetHostileAnswers::smuggledHeadsFail()
{
    QFETCH(QByteArray, answer);
    QFETCH(qint32, error);
    QFETCH(QString, description);
    m_server->server().setFault(kTarget, Fault::raw(answer));
    for (const bool asBytes : {false, true}) {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QString failure;
        const qint32 raised = errorOf([&] {
            if (asBytes)
                m_inet->openUrl(address(kTarget), sink);
            else
                m_inet->openUrl(address(kTarget));
        }, &failure);
        QCOMPARE(failure, description.arg(host()));
        QCOMPARE(raised, error);
        QCOMPARE(sink.data(), QByteArray());
    }
}

void TestInetHostileAnswers::trailersComeAfterTheLengthIsSettled()
{
    // Trailers are no part of the head: lengths in them, however they
    // disagree, come after a body whose end the chunks marked.
    m_server->server().setFault(kTarget, Fault::raw("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                                    "Transfer-Encoding: chunked\r\nTrailer: Content-Length\r\n\r\n"
                                                    "b\r\nhello world\r\n0\r\nContent-Length: 5\r\n"
                                                    "Content-Length: 6\r\n\r\n"));
    int status = 0;
    QCOMPARE(m_inet->openUrl(address(kTarget), &status), QStringLiteral("hello world"));
    QCOMPARE(status, 200);
}

void TestInetHostileAnswers::byteAnswerBeyondItsLimitFails_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<qint64>("mostWritten");
    // Announced: not a byte is written.
    QTest::newRow("announced") << Fault::delay(0) << qint64(0);
    // Chunked, its length unknown: it is written up to the limit.
    QTest::newRow("as it comes") << Fault::pacedBody(64 * 1024) << qint64(16 * 1024);
}

void TestInetHostileAnswers::byteAnswerBeyondItsLimitFails()
{
    QFETCH(Fault, fault);
    QFETCH(qint64, mostWritten);
    m_server->server().setFault(kLarge, fault);
    m_inet->setByteAnswerLimit(16 * 1024);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QString description;
    QCOMPARE(errorOf([&] { m_inet->openUrl(address(kLarge), sink); }, &description), ErrorNumber::InetTooLarge);
    QCOMPARE(description, QStringLiteral("The answer from %1 is larger than 16 KiB").arg(host()));
    QVERIFY2(sink.size() <= mostWritten, qPrintable(QString::number(sink.size())));
    // Up to the limit, it arrives.
    m_inet->setByteAnswerLimit(kLargeSize);
    m_server->server().clearFaults();
    QCOMPARE(m_inet->openUrl(address(kLarge), sink), kLargeSize);
}

void TestInetHostileAnswers::errorPageIsReadOnlySoFar()
{
    // A 404 page of a terabyte: read to its end, it would never end.
    m_server->server().setFault(QStringLiteral("/missing.txt"), Fault::padded(qint64(1) << 40));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QCOMPARE(m_inet->openUrl(address(QStringLiteral("/missing.txt")), sink), qint64(0));
    QCOMPARE(sink.data(), QByteArray());
    // As text, the page is kept as far as it is read.
    int status = 0;
    const QString page = m_inet->openUrl(address(QStringLiteral("/missing.txt")), &status);
    QCOMPARE(status, 404);
    QCOMPARE(page.size(), HttpLimits::ErrorBodyLimit);
    QVERIFY(page.contains(QStringLiteral("404")));
}

void TestInetHostileAnswers::answerBeyondTheDiskFailsBeforeItIsWritten()
{
    // An object that announces more than the disk of its file has free: it
    // is refused before a byte is written, and the message says where and
    // how much.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::optional<qint64> free = DiskSpace::freeBytes(folder.path());
    QVERIFY(free);
    const qint64 size = *free + (qint64(1) << 40);
    m_server->server().setFault(kLarge, Fault::largeBody(size));
    m_inet->setByteAnswerLimit(qint64(1) << 50);
    QString description;
    {
        AtomicFile file(folder.filePath(QStringLiteral("object.tif")));
        QVERIFY(file.open());
        QCOMPARE(errorOf([&] { m_inet->openUrl(address(kLarge), file); }, &description), ErrorNumber::InetWriteFailed);
        QCOMPARE(file.size(), qint64(0));
    }
    const QString expected = QStringLiteral("The disk is full: the answer from %1 needs %2 in %3, where ")
                                 .arg(host(), DiskSpace::sizeText(size), QDir(folder.path()).absolutePath());
    QVERIFY2(description.startsWith(expected), qPrintable(description));
    QVERIFY2(description.endsWith(QStringLiteral(" are free")), qPrintable(description));
    // Nothing is left in the folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestInetHostileAnswers)
#include "tst_inet_hostile_answers.moc"
