// One wizard at a time. While a fetch waits, the event loop runs and every
// window of the host keeps taking input: a handler may start another run or
// delete the plug-in object in the middle of a load, and a host may keep the
// items it was given for as long as it likes. None of it may touch freed
// memory (these tests run under the sanitizer build too).

#include "CollectionsFolder.h"
#include "RecordingPrompt.h"
#include "ScriptedScreens.h"
#include "SequentialFetching.h"
#include "ServerThread.h"

#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "item/Item.h"

#include <QFile>
#include <QTimer>
#include <QtTest>

class TestWizardReentry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void secondRunDuringALoadIsRefused();
    void deletingThePluginObjectDuringItsLoadEndsTheRun();
    void hostKeepsItsItemsAcrossASecondRun();

private:
    static QStringList fiveFavorites();

    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
    std::unique_ptr<ScriptedScreens> m_screens;
    RecordingPrompt m_prompt;
    std::unique_ptr<ScopedPrompt> m_installed;
};

QStringList TestWizardReentry::fiveFavorites()
{
    QStringList lines;
    for (int record = 1; record <= 5; ++record)
        lines << CollectionsFolder::line(QStringLiteral("a"), record);
    return lines;
}

void TestWizardReentry::init()
{
    m_folder = std::make_unique<CollectionsFolder>();
    m_folder->setFavorites(fiveFavorites());
    m_server = std::make_unique<ServerThread>(m_folder->root());
    m_screens = std::make_unique<ScriptedScreens>();
    m_screens->url = m_server->baseUrl();
    m_prompt.clear();
    m_installed = std::make_unique<ScopedPrompt>(m_prompt);
}

void TestWizardReentry::cleanup()
{
    m_installed.reset();
    m_server.reset();
    m_folder.reset();
}

void TestWizardReentry::secondRunDuringALoadIsRefused()
{
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);
    Vellora other;
    ScriptedScreens otherScreens;
    otherScreens.url = m_server->baseUrl();
    VelloraSeams::attachScreens(other, otherScreens);

    // Entered from a handler while the third favourite is awaited.
    QList<bool> nested;
    m_screens->onFavoriteAdded = [&](int added) {
        if (added != 2)
            return;
        QTimer::singleShot(0, [&] {
            nested << vellora.startWizard(11) << vellora.startWizard_old(10) << other.startWizard(11)
                   << other.startWizard_old(9);
        });
    };

    QVERIFY(vellora.startWizard(11));

    QCOMPARE(nested, (QList<bool>{false, false, false, false}));
    QCOMPARE(otherScreens.events, QStringList{}); // no page of the second object was shown
    QCOMPARE(m_screens->events.count(QStringLiteral("welcome")), 1);
    QCOMPARE(m_prompt.messages().size(), 0);
    // The running wizard was left untouched: all five favourites, in order.
    QCOMPARE(vellora.lNumCollections, 1);
    QCOMPARE(vellora.iItemCount, 5);
    QCOMPARE(vellora.returnNumItems(), 5);
    for (qint32 i = 1; i <= 5; ++i)
        QCOMPARE(vellora.getTitle(i), QStringLiteral("T a") + QString::number(i));

    // Once the run is over, a new one may start (here it is cancelled at once).
    otherScreens.cancelWelcome = true;
    QVERIFY(!other.startWizard(11));
    QCOMPARE(otherScreens.events, (QStringList{QStringLiteral("welcome"), QStringLiteral("unloadForms")}));
}

void TestWizardReentry::deletingThePluginObjectDuringItsLoadEndsTheRun()
{
    const SequentialFetching sequential; // the requests after the deletion are counted
    auto *vellora = new Vellora;
    VelloraSeams::attachScreens(*vellora, *m_screens);
    m_screens->onFavoriteAdded = [&](int added) {
        if (added == 2)
            QTimer::singleShot(0, [&] { delete vellora; vellora = nullptr; });
    };

    QCOMPARE(vellora->startWizard(11), false);

    QCOMPARE(vellora, nullptr);
    QCOMPARE(m_prompt.messages().size(), 0);
    // The favourite under way when the object went was completed, then the
    // run ended as a cancel: no summary page, the forms unloaded.
    const QStringList events = m_screens->events;
    QVERIFY(events.contains(QStringLiteral("addOne:3")));
    QVERIFY(!events.contains(QStringLiteral("addOne:4")));
    QVERIFY(!events.join(u' ').contains(QStringLiteral("summary:")));
    QCOMPARE(events.last(), QStringLiteral("unloadForms"));
    QVERIFY(!m_server->server().requestLog().join(u' ').contains(QStringLiteral("QELPPTR=4")));

    // The process is free for the next wizard.
    Vellora next;
    VelloraSeams::attachScreens(next, *m_screens);
    m_screens->onFavoriteAdded = {};
    QVERIFY(next.startWizard(11));
    QCOMPARE(next.returnNumItems(), 5);
}

void TestWizardReentry::hostKeepsItsItemsAcrossASecondRun()
{
    // The bundled sample data has compound objects, whose pages the host reaches too.
    m_server = std::make_unique<ServerThread>();
    m_screens->url = m_server->baseUrl();
    auto vellora = std::make_unique<Vellora>();
    VelloraSeams::attachScreens(*vellora, *m_screens);
    QVERIFY(vellora->startWizard(11));

    std::shared_ptr<Item> compound;
    for (qint32 i = 1; i <= vellora->returnNumItems() && !compound; ++i) {
        if (vellora->getItem(i)->lPages >= 2)
            compound = vellora->getItem(i);
    }
    QVERIFY(compound);
    const std::shared_ptr<Item> first = vellora->getItem(1);
    const std::shared_ptr<Item> page = compound->returnLeaf(1);
    QVERIFY(page);
    const QString firstTitle = first->returnTitle();
    const QString compoundTitle = compound->returnTitle();
    const QString pageTitle = page->returnTitle();
    const QString firstObject = vellora->getObject(1);
    QVERIFY(!firstTitle.isEmpty());
    QVERIFY(!compoundTitle.isEmpty());

    // A second run starts from empty collections; then the object goes. The
    // host drops the compound item but keeps one of its pages.
    m_screens->cancelWelcome = true;
    QVERIFY(!vellora->startWizard(11));
    QCOMPARE(vellora->returnNumItems(), 0);
    vellora.reset();
    Item *const parent = compound.get();
    compound.reset();

    QCOMPARE(first->returnTitle(), firstTitle);
    QCOMPARE(first->getObject(), firstObject);
    QVERIFY(QFile::exists(firstObject));
    QCOMPARE(page->returnTitle(), pageTitle);
    QCOMPARE(page->itemParent, parent);
    QCOMPARE(page->itemParent->returnTitle(), compoundTitle);
    const std::shared_ptr<Item> firstPage = page->itemParent->returnLeaf(0);
    QVERIFY(firstPage->bParentMeta);
    QCOMPARE(firstPage->returnTitle(), compoundTitle); // through its parent
}

QTEST_GUILESS_MAIN(TestWizardReentry)
#include "tst_wizard_reentry.moc"
