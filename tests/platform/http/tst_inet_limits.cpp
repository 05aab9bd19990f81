// The HTTP component's limits on time and size: a slow but steady answer is
// taken however long it takes, text answers are held to their limit while
// byte answers stream past it through a bounded buffer, and headers are held
// to theirs.

#include "ErrorOf.h"
#include "platform/NumberedError.h"
#include "platform/http/HttpLimits.h"
#include "platform/http/Inet.h"

#include "LargeBody.h"
#include "ServerThread.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTest>
#include <QUrl>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(Fault)

namespace {

const QString kLarge = QStringLiteral("/large.txt");
constexpr qint64 kLargeSize = 1024 * 1024;
const QString kSmall = QStringLiteral("/small.txt");
constexpr qint64 kSmallSize = 8000;

// Readable text of exactly `size` bytes.
QByteArray textOfSize(qint64 size)
{
    QByteArray text;
    for (int line = 1; text.size() < size; ++line)
        text += "line " + QByteArray::number(line) + " of a long answer\n";
    text.truncate(size);
    return text;
}

// Compares what is written to it with the body of Fault::largeBody as it
// comes, so that a large body needs no copy in memory; notes the largest
// write, what the answer held in memory on its way.
class LargeBodySink : public QIODevice
{
public:
    LargeBodySink() { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    qint64 received() const { return m_received; }
    qint64 firstDifference() const { return m_firstDifference; }
    qint64 largestWrite() const { return m_largestWrite; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_firstDifference < 0 && QByteArrayView(data, size) != LargeBody::piece(m_received, size))
            m_firstDifference = m_received;
        m_received += size;
        m_largestWrite = qMax(m_largestWrite, size);
        return size;
    }

private:
    qint64 m_received = 0;
    qint64 m_firstDifference = -1;
    qint64 m_largestWrite = 0;
};

} // namespace

class TestInetLimits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void slowSteadyAnswerCompletes();
    void textAnswerLimitIsGenerous();
    void textAnswerBeyondTheLimitFails_data();
    void textAnswerBeyondTheLimitFails();
    void textAnswerUpToTheLimitArrives_data();
    void textAnswerUpToTheLimitArrives();
    void byteAnswerStreamsBeyondTheTextLimit();
    void largeByteAnswerArrivesWholeABufferAtATime();
    void headersBeyondTheLimitFail_data();
    void headersBeyondTheLimitFail();
    void headersUpToTheLimitPass();

private:
    QString host() const { return QUrl(m_server->baseUrl()).authority(); }

    TestFiles::DataFolder m_data;
    std::unique_ptr<ServerThread> m_server;
    std::unique_ptr<Inet> m_inet;
};

void TestInetLimits::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_data.write(kLarge, textOfSize(kLargeSize)));
    QVERIFY(m_data.write(kSmall, textOfSize(kSmallSize)));
    m_server = std::make_unique<ServerThread>(m_data.root());
}

void TestInetLimits::init()
{
    m_server->server().clearFaults();
    m_inet = std::make_unique<Inet>();
    m_inet->setTimeUnit(10ms);
    m_inet->setRequestTimeout(5000);
}

void TestInetLimits::slowSteadyAnswerCompletes()
{
    // 2 KiB every 5 ms, 400 KiB a second, four times the floor at this unit:
    // the 512 pieces of 1 MiB take at least 2.56 s, more than eight windows
    // of the low-speed rule and ten time-outs.
    const int timeout = 20;
    m_server->server().setFault(kLarge, Fault::pacedBody(2048));
    m_inet->setRequestTimeout(timeout);

    QElapsedTimer clock;
    clock.start();
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QString failure;
    const qint32 error = errorOf([&] { m_inet->openUrl(m_server->baseUrl() + kLarge, sink); }, &failure);
    QVERIFY2(error == 0, qPrintable(failure));
    QVERIFY(clock.elapsed() > 10 * timeout * m_inet->timeUnit().count());
    QCOMPARE(sink.data(), textOfSize(kLargeSize));
}

void TestInetLimits::textAnswerLimitIsGenerous()
{
    QCOMPARE(Inet().textAnswerLimit(), qint64(32 * 1024 * 1024));
}

void TestInetLimits::textAnswerBeyondTheLimitFails_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("limitText");

    // Half the body is sent before the connection closes: only the announced
    // length is beyond the limit.
    QTest::newRow("announced beyond the limit")
        << kSmall << Fault::closeMidBody() << qint64(6000) << QStringLiteral("6000 bytes");
    QTest::newRow("announced beyond a limit in MiB")
        << kSmall << Fault::body(textOfSize(2 * 1024 * 1024 + 1), "text/plain") << qint64(2 * 1024 * 1024)
        << QStringLiteral("2 MiB");
    // Chunked, so nothing is announced: only counting what arrives can end it.
    QTest::newRow("endless body") << kSmall << Fault::slowBody() << qint64(16) << QStringLiteral("16 bytes");
    QTest::newRow("chunked body") << kSmall << Fault::pacedBody(1024) << qint64(4096) << QStringLiteral("4 KiB");
}

void TestInetLimits::textAnswerBeyondTheLimitFails()
{
    QFETCH(QString, path);
    QFETCH(Fault, fault);
    QFETCH(qint64, limit);
    QFETCH(QString, limitText);
    m_server->server().setFault(path, fault);
    m_inet->setRequestTimeout(0); // the limit alone ends the endless body
    m_inet->setTextAnswerLimit(limit);
    QString description;
    QCOMPARE(errorOf([&] { m_inet->openUrl(m_server->baseUrl() + path); }, &description), ErrorNumber::InetTooLarge);
    QCOMPARE(description, QStringLiteral("The answer from %1 is larger than %2").arg(host(), limitText));
    QVERIFY(!m_inet->stillExecuting());
    // The limit stays in force and the component is usable again.
    QCOMPARE(m_inet->textAnswerLimit(), limit);
    m_server->server().clearFaults();
    m_inet->setTextAnswerLimit(kSmallSize);
    QCOMPARE(m_inet->openUrl(m_server->baseUrl() + kSmall), QString::fromLatin1(textOfSize(kSmallSize)));
}

void TestInetLimits::textAnswerUpToTheLimitArrives_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::newRow("announced") << false;
    QTest::newRow("chunked") << true;
}

void TestInetLimits::textAnswerUpToTheLimitArrives()
{
    QFETCH(bool, chunked);
    if (chunked)
        m_server->server().setFault(kSmall, Fault::pacedBody(1000));
    m_inet->setTextAnswerLimit(kSmallSize);
    QCOMPARE(m_inet->openUrl(m_server->baseUrl() + kSmall), QString::fromLatin1(textOfSize(kSmallSize)));
}

void TestInetLimits::byteAnswerStreamsBeyondTheTextLimit()
{
    m_inet->setTextAnswerLimit(1024);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QCOMPARE(m_inet->openUrl(m_server->baseUrl() + kLarge, sink), kLargeSize);
    QCOMPARE(sink.data(), textOfSize(kLargeSize));
}

void TestInetLimits::largeByteAnswerArrivesWholeABufferAtATime()
{
    // 48 MiB made by the server as the client takes them, many times the
    // buffer: the answer reaches its sink a buffer at a time, so its memory
    // does not follow its size.
    const qint64 size = 48 * 1024 * 1024 + 123;
    m_server->server().setFault(kLarge, Fault::largeBody(size));
    LargeBodySink sink;
    QCOMPARE(m_inet->openUrl(m_server->baseUrl() + kLarge, sink), size);
    QCOMPARE(sink.received(), size);
    QCOMPARE(sink.firstDifference(), qint64(-1));
    QVERIFY2(sink.largestWrite() <= HttpLimits::ReadBufferSize, qPrintable(QString::number(sink.largestWrite())));
}

void TestInetLimits::headersBeyondTheLimitFail_data()
{
    QTest::addColumn<bool>("asBytes");
    QTest::addColumn<Fault>("fault");
    for (const bool asBytes : {false, true}) {
        const char *mode = asBytes ? "bytes" : "text";
        QTest::addRow("%s, a line beyond 100 KiB", mode) << asBytes << Fault::hugeHeader(HttpLimits::HeaderLineLimit);
        QTest::addRow("%s, more than 256 KiB in lines of 64 KiB", mode)
            << asBytes << Fault::largeHeaders(HttpLimits::HeaderLimit + 1);
        // 1 KiB lines as fast as the client reads them: the hundred-and-first ends it.
        QTest::addRow("%s, header lines without end", mode) << asBytes << Fault::endlessHeaders();
    }
}

void TestInetLimits::headersBeyondTheLimitFail()
{
    QFETCH(bool, asBytes);
    QFETCH(Fault, fault);
    m_server->server().setFault(kSmall, fault);
    // The time-out is only a safety net: the headers end the request.
    m_inet->setRequestTimeout(60000);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QString description;
    QCOMPARE(errorOf([&] {
                 if (asBytes)
                     m_inet->openUrl(m_server->baseUrl() + kSmall, sink);
                 else
                     m_inet->openUrl(m_server->baseUrl() + kSmall);
             }, &description),
             ErrorNumber::InetTooLarge);
    QCOMPARE(description, QStringLiteral("The headers of the answer from %1 are too large (more than 256 KiB, "
                                         "100 lines or 100 KiB in a line)")
                              .arg(host()));
    QCOMPARE(sink.data(), QByteArray());
    QVERIFY(!m_inet->stillExecuting());
}

void TestInetLimits::headersUpToTheLimitPass()
{
    m_server->server().setFault(kSmall, Fault::largeHeaders(200 * 1024));
    m_inet->setRequestTimeout(60000);
    QCOMPARE(m_inet->openUrl(m_server->baseUrl() + kSmall), QString::fromLatin1(textOfSize(kSmallSize)));
}

QTEST_GUILESS_MAIN(TestInetLimits)
#include "tst_inet_limits.moc"
