// A collection numbers its item slots with 16 bits: it holds at most 32,766
// items. The items here cannot download anything (no working folder, no
// server), so that filling a collection costs no network time.

#include "collection/ContentCollection.h"
#include "collection/Metadata.h"
#include "item/Item.h"
#include "ItemsTestSupport.h"

#include <QTest>

using namespace ItemsTest;

namespace {

// Counts messages without keeping them: the test makes tens of thousands.
class CountingPrompt : public Prompt
{
public:
    Answer show(const QString &, const QString &, Buttons, Icon) override
    {
        ++count;
        return Answer::Ok;
    }
    qint64 count = 0;
};

} // namespace

class TestCollectionCapacity : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void overflowAfter32766Items();

private:
    UnusableTempDir m_temp;
};

void TestCollectionCapacity::initTestCase()
{
    QVERIFY(m_temp.isValid());
}

void TestCollectionCapacity::overflowAfter32766Items()
{
    CountingPrompt prompt;
    ScopedPrompt scoped(prompt);
    ContentCollection collection;
    collection.szCollectionName = QStringLiteral("Many");
    for (qint32 i = 1; i <= 32766; ++i) {
        if (!collection.addItem(QStringLiteral("objects/%1.jpg").arg(i), QStringLiteral("icons/%1.png").arg(i),
                                QString::number(i)))
            QFAIL("addItem failed");
    }
    QCOMPARE(collection.numItems(), 32766);
    QCOMPARE(collection.retrieveItem(32766)->szObjectURL, QStringLiteral("objects/32766.jpg"));

    QCOMPARE(errorNumberOf([&] {
                 collection.addItem(QStringLiteral("objects/x.jpg"), QStringLiteral("icons/x.png"), QStringLiteral("x"));
             }),
             ErrorNumber::Overflow);
    QCOMPARE(collection.numItems(), 32766);
    QCOMPARE(collection.numItemsDis(), 32766);
    QCOMPARE(collection.retrieveItem(32767), nullptr);
    QCOMPARE(errorNumberOf([&] { collection.retrieveItem(32768); }), ErrorNumber::SubscriptOutOfRange);
}

QTEST_GUILESS_MAIN(TestCollectionCapacity)
#include "tst_collection_capacity.moc"
