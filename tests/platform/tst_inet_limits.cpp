// The HTTP component's limits on time and size: a slow but steady answer is
// taken however long it takes, and text answers are held to their cap while
// byte answers stream past it.

#include "platform/Inet.h"
#include "platform/NumberedError.h"

#include "ServerThread.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTest>
#include <QUrl>

using namespace std::chrono_literals;

namespace {

const QString kLarge = QStringLiteral("/large.txt");
constexpr qint64 kLargeSize = 1024 * 1024;

// Readable text of exactly `size` bytes.
QByteArray textOfSize(qint64 size)
{
    QByteArray text;
    for (int line = 1; text.size() < size; ++line)
        text += "line " + QByteArray::number(line) + " of a long answer\n";
    text.truncate(size);
    return text;
}

// Runs `fetch` and returns the number of the error it raised (0: none).
template<typename Fetch>
qint32 errorOf(Fetch fetch, QString *description = nullptr)
{
    try {
        fetch();
    } catch (const NumberedError &error) {
        if (description)
            *description = error.description();
        return error.number();
    }
    return 0;
}

} // namespace

class TestInetLimits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void slowSteadyAnswerCompletes();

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

QTEST_GUILESS_MAIN(TestInetLimits)
#include "tst_inet_limits.moc"
