// The HTTP component's limits on time and size: a slow but steady answer is
// taken however long it takes, and text answers are held to their limit while
// byte answers stream past it.

#include "ErrorOf.h"
#include "platform/Inet.h"
#include "platform/NumberedError.h"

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
    m_inet->setTimeUnit(1ms);
    m_inet->setRequestTimeout(5000);
}

void TestInetLimits::slowSteadyAnswerCompletes()
{
    // 2 KiB every 5 ms: the 512 pieces of 1 MiB take at least 2.56 s, more
    // than ten stretches of 200 units, and every stretch brings more than
    // 1 KiB. (Qt resets its transfer time-out only as often as it reports
    // progress, every 100 ms, so a stretch is kept well above that.)
    const int timeout = 200;
    m_server->server().setFault(kLarge, Fault::pacedBody(2048));
    m_inet->setRequestTimeout(timeout);

    QElapsedTimer clock;
    clock.start();
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QString failure;
    const qint32 error = errorOf([&] { m_inet->openUrl(m_server->baseUrl() + kLarge, sink); }, &failure);
    QVERIFY2(error == 0, qPrintable(failure));
    QVERIFY(clock.elapsed() > 10 * timeout);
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

QTEST_GUILESS_MAIN(TestInetLimits)
#include "tst_inet_limits.moc"
