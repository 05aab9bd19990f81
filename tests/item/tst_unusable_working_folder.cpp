// Items made while the private download folder cannot be created.

#include "collection/Metadata.h"
#include "TestSession.h"
#include "item/Item.h"
#include "platform/http/Inet.h"
#include "ItemsTestSupport.h"

#include <QTest>

using namespace ItemsTest;

// UnusableTempDir keeps the private download folder from being created for as long as the slots
// run.
class TestUnusableWorkingFolder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void itemIsMadeAllTheSameWithAMessage();
    void downloadsFailAtOnce();

private:
    UnusableTempDir m_temp;
};

void TestUnusableWorkingFolder::initTestCase()
{
    QVERIFY(m_temp.isValid());
}

void TestUnusableWorkingFolder::itemIsMadeAllTheSameWithAMessage()
{
    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    // The constructor reports the failure through the prompt but still builds the item.
    Item item(testSession());
    QCOMPARE(describe(prompt), QStringList{failure(QStringLiteral("Error allocating temp file."))});
    QVERIFY(item.workingDir.isEmpty());
    QVERIFY(item.bDisplay);
    // Init succeeds all the same: it needs no folder.
    QVERIFY(item.Init(QStringLiteral("Maps"), QStringLiteral("http://127.0.0.1:9/i.png"),
                      QStringLiteral("http://127.0.0.1:9/o.jpg"), QStringLiteral("1"), std::make_shared<Metadata>()));
}

void TestUnusableWorkingFolder::downloadsFailAtOnce()
{
    const quint64 requestsBefore = Inet::instance().requestCount();
    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    Item item(testSession());
    item.Init(QStringLiteral("Maps"), QStringLiteral("http://127.0.0.1:9/i.png"),
              QStringLiteral("http://127.0.0.1:9/o.jpg"), QStringLiteral("1"), std::make_shared<Metadata>());
    // Clears the constructor's message, so only messages from the downloads are counted.
    prompt.clear();

    // Nowhere to write: no request is made.
    QCOMPARE(item.getIcon(), QString());
    QCOMPARE(item.getObject(), QString());
    // Only the icon reports its failure; the object fails without a message.
    QCOMPARE(describe(prompt), QStringList{failure(QStringLiteral("Error downloading Icon"))});
    QVERIFY(item.szIconFile.isEmpty());
    QVERIFY(item.szObjectFile.isEmpty());
    // Inet's own count shows that neither download started a request.
    QCOMPARE(Inet::instance().requestCount() - requestsBefore, quint64(0));
}

QTEST_GUILESS_MAIN(TestUnusableWorkingFolder)
#include "tst_unusable_working_folder.moc"
