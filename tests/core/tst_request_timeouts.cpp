// The time-out of every request of a run, in the order the course makes
// them: My Favorites sets 120 seconds, descriptions and downloads 60 each,
// and the catalogue and a field configuration have none of their own, so
// they are made with what the request before them left. Fetched ahead or one
// at a time, the course makes the same requests with the same time-outs,
// and the server is asked for each of them once: an answer fetched ahead
// with another time-out would not be taken and would be asked for again.

#include "CollectionsFolder.h"
#include "RecordingPrompt.h"
#include "ScriptedScreens.h"
#include "SequentialFetching.h"
#include "ServerThread.h"

#include "SampleServer.h"
#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "item/Item.h"
#include "platform/http/Inet.h"

#include <QtTest>

#include <optional>

class TestRequestTimeouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachRequestInCourseOrder_data();
    void eachRequestInCourseOrder();

private:
    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
    RecordingPrompt m_prompt;
};

void TestRequestTimeouts::initTestCase()
{
    m_folder = std::make_unique<CollectionsFolder>();
    m_folder->write(QStringLiteral("b/cpd/card.xml"), CollectionsFolder::postCardOfB());
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1),
                            CollectionsFolder::line(QStringLiteral("a"), 2),
                            QStringLiteral("/b/cpd/card.xml /b/thumb/3.png 3"),
                            CollectionsFolder::line(QStringLiteral("c"), 1)});
    m_server = std::make_unique<ServerThread>(m_folder->root());
}

void TestRequestTimeouts::eachRequestInCourseOrder_data()
{
    QTest::addColumn<bool>("fetchedAhead");
    QTest::newRow("one at a time") << false;
    QTest::newRow("fetched ahead") << true;
}

void TestRequestTimeouts::eachRequestInCourseOrder()
{
    QFETCH(bool, fetchedAhead);
    std::optional<SequentialFetching> sequential;
    if (!fetchedAhead)
        sequential.emplace();
    ScopedPrompt installed(m_prompt);
    m_server->server().clearRequestLog();

    Inet &inet = Inet::instance();
    const QString base = m_server->baseUrl();
    QStringList made; // "kind seconds target"
    inet.setFetchWatcher([&made, &base](const HttpRequest &request, int timeout) {
        const QString kind = request.kind == AnswerKind::Text ? QStringLiteral("text") : QStringLiteral("bytes");
        made << kind + u' ' + QString::number(timeout) + u' ' + request.address.mid(base.size());
    });
    const auto unwatch = qScopeGuard([&inet] { inet.setFetchWatcher({}); });

    ScriptedScreens screens;
    screens.url = base;
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);
    QVERIFY(vellora.startWizard(11));
    // What a host reads after Finish: each item's object and its displayed pages.
    for (qint32 i = 1; i <= vellora.returnNumItems(); ++i) {
        vellora.getObject(i);
        const std::shared_ptr<Item> item = vellora.getItem(i);
        for (qint32 p = 0; p < item->lPages; ++p) {
            if (const std::shared_ptr<Item> page = item->returnLeaf(p); page && page->bDisplay)
                page->getObject();
        }
    }

    const auto description = [](const QString &alias, int record) {
        return QStringLiteral("text 60 ") + CollectionsFolder::descriptionTarget(alias, record);
    };
    const QStringList expected{
        QStringLiteral("text 120 /cgi-bin/getfavorites.exe"),
        QStringLiteral("text 120 /catalog.txt"), // inherited from My Favorites
        QStringLiteral("text 120 /a/index/etc/config.txt"),
        description(QStringLiteral("a"), 1),
        QStringLiteral("bytes 60 /a/thumb/1.png"),
        description(QStringLiteral("a"), 2),
        QStringLiteral("bytes 60 /a/thumb/2.png"),
        QStringLiteral("text 60 /catalog.txt"), // inherited from the thumbnail before
        QStringLiteral("text 60 /b/index/etc/config.txt"),
        QStringLiteral("bytes 60 /b/cpd/card.xml"),
        description(QStringLiteral("b"), 1), // the post card's faces
        description(QStringLiteral("b"), 2),
        description(QStringLiteral("b"), 3),
        QStringLiteral("bytes 60 /b/thumb/3.png"),
        QStringLiteral("text 60 /catalog.txt"),
        QStringLiteral("text 60 /c/index/etc/config.txt"),
        description(QStringLiteral("c"), 1),
        QStringLiteral("bytes 60 /c/thumb/1.png"),
        // After Finish: the objects (the post card's is there already) and
        // the post card's displayed face.
        QStringLiteral("bytes 60 /a/image/1.jpg"),
        QStringLiteral("bytes 60 /a/image/2.jpg"),
        QStringLiteral("bytes 60 /b/image/1.jpg"),
        QStringLiteral("bytes 60 /c/image/1.jpg"),
    };
    QCOMPARE(made, expected);

    // Each request reached the server once.
    QStringList targets;
    for (const QString &line : std::as_const(made))
        targets << line.section(u' ', 2);
    QStringList asked = m_server->server().requestLog();
    targets.sort();
    asked.sort();
    QCOMPARE(asked, targets);
    QCOMPARE(m_prompt.texts(), QStringList{});
}

QTEST_MAIN(TestRequestTimeouts)
#include "tst_request_timeouts.moc"
