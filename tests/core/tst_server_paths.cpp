// Paths that the server sends (a collection's alias, a favourite's object and
// thumbnail, a compound object's pages) make addresses on that server only:
// one that would name another host is refused like a failed fetch, and that
// host hears nothing, not even the credentials of the server URL.

#include "CollectionsFolder.h"
#include "ScriptedScreens.h"
#include "ServerThread.h"

#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "item/Item.h"
#include "RecordingPrompt.h"

#include <QFile>
#include <QUrl>
#include <QtTest>

class TestServerPaths : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aliasNamingAnotherHostReachesNothing_data();
    void aliasNamingAnotherHostReachesNothing();
    void compoundPageNamingAnotherHostReachesNothing();

private:
    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
    std::unique_ptr<ServerThread> m_other;
    std::unique_ptr<ScriptedScreens> m_screens;
    RecordingPrompt m_prompt;
};

void TestServerPaths::init()
{
    m_folder = std::make_unique<CollectionsFolder>();
    m_server = std::make_unique<ServerThread>(m_folder->root());
    // Another server with the same files: what a request that went astray
    // would find.
    m_other = std::make_unique<ServerThread>(m_folder->root());
    m_screens = std::make_unique<ScriptedScreens>();
    m_prompt.clear();
}

void TestServerPaths::cleanup()
{
    m_screens.reset();
    m_other.reset();
    m_server.reset();
    m_folder.reset();
}

void TestServerPaths::aliasNamingAnotherHostReachesNothing_data()
{
    QTest::addColumn<QString>("otherHost");
    QTest::addColumn<bool>("credentials"); // in the server URL
    QTest::newRow("alias naming another port") << QStringLiteral("127.0.0.1") << false;
    QTest::newRow("alias naming another host") << QStringLiteral("localhost") << false;
    QTest::newRow("alias naming another host, server URL with credentials") << QStringLiteral("localhost") << true;
}

void TestServerPaths::aliasNamingAnotherHostReachesNothing()
{
    QFETCH(QString, otherHost);
    QFETCH(bool, credentials);
    // "http://server" + "@other:port" + "/index/etc/config.txt" names the other server.
    const QString alias = u'@' + otherHost + u':' + QString::number(QUrl(m_other->baseUrl()).port());
    m_folder->write(QStringLiteral("catalog.txt"), ">Catalog\n/a\tAlpha\tx\n" + alias.toUtf8() + "\tAstray\tx\n");
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1),
                            alias + QStringLiteral("/a/image/2.jpg ") + alias + QStringLiteral("/a/thumb/2.png 2")});
    QUrl serverUrl(m_server->baseUrl());
    if (credentials) {
        serverUrl.setUserName(QStringLiteral("user"));
        serverUrl.setPassword(QStringLiteral("secret"));
    }
    m_screens->url = serverUrl.toString();

    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);
    {
        ScopedPrompt installed(m_prompt);
        QVERIFY(vellora.startWizard(11));
        QCOMPARE(vellora.returnNumItems(), 2);
        // The favourite of the good collection is whole; the other one's
        // thumbnail and object fail as failed fetches do.
        QCOMPARE(vellora.getTitle(1), QStringLiteral("T a1"));
        QFile object(vellora.getObject(1));
        QVERIFY(object.open(QIODevice::ReadOnly));
        QCOMPARE(object.readAll(), QByteArray("image of a1"));
        QCOMPARE(vellora.getItem(2)->szCollection, QStringLiteral("Astray"));
        QCOMPARE(vellora.getItem(2)->szIconFile, QString());
        QCOMPARE(vellora.getObject(2), QString());
    }
    QCOMPARE(m_prompt.texts(), QStringList{QStringLiteral("Error downloading Icon")});
    QCOMPARE(m_other->server().requestLog(), QStringList());
}

void TestServerPaths::compoundPageNamingAnotherHostReachesNothing()
{
    // A post card whose back names the other server.
    const QString astray = QStringLiteral("@127.0.0.1:%1").arg(QUrl(m_other->baseUrl()).port());
    m_folder->write(QStringLiteral("a/cpd/1.xml"),
                    "<compoundobject><type>Post Card</type><postcardface>"
                    "<postcardfaceurl>/a/image/1.jpg</postcardfaceurl>"
                    "<postcardfacemetadata>/cgi-bin/desc.exe?QELPROOT=/a&amp;QELPPTR=1</postcardfacemetadata>"
                    "</postcardface><postcardface><postcardfaceurl>"
                        + astray.toUtf8()
                        + "/a/image/2.jpg</postcardfaceurl>"
                          "<postcardfacemetadata>/cgi-bin/desc.exe?QELPROOT=/a&amp;QELPPTR=2</postcardfacemetadata>"
                          "</postcardface></compoundobject>");
    m_folder->setFavorites({QStringLiteral("/a/cpd/1.xml /a/thumb/1.png 1")});
    m_screens->url = m_server->baseUrl();

    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);
    {
        ScopedPrompt installed(m_prompt);
        QVERIFY(vellora.startWizard(11));
        const std::shared_ptr<Item> card = vellora.getItem(1);
        QVERIFY(card);
        QCOMPARE(card->lPages, 2);
        QFile front(card->returnLeaf(0)->getObject());
        QVERIFY(front.open(QIODevice::ReadOnly));
        QCOMPARE(front.readAll(), QByteArray("image of a1"));
        QCOMPARE(card->returnLeaf(1)->getObject(), QString());
    }
    QCOMPARE(m_other->server().requestLog(), QStringList());
}

QTEST_MAIN(TestServerPaths)
#include "tst_server_paths.moc"
