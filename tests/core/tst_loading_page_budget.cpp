// The pages of compound objects are bounded for the whole loading of My
// Favorites: favourites whose pages are compound objects in turn, each level
// at an address of its own, share one budget of 10,000 pages, so that their
// number cannot multiply the requests and the memory of an import.

#include "CollectionsFolder.h"
#include "CompoundDocuments.h"
#include "RecordingPrompt.h"
#include "ScriptedScreens.h"
#include "SequentialFetching.h"
#include "ServerThread.h"

#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "item/Item.h"

#include <QtTest>

namespace {

// Level n of a chain of Monographs at /a/cpd/chain-<n>.xml, each with
// `perLevel` pages that are all level n + 1; the pages of the last level
// are images. Every page is record 1.
void writeChain(CollectionsFolder &folder, int perLevel, int levels)
{
    const auto level = [](int n) { return QStringLiteral("/a/cpd/chain-%1.xml").arg(n); };
    for (int n = 1; n <= levels; ++n)
        folder.write(level(n).mid(1), monograph(perLevel, n < levels ? level(n + 1) : QStringLiteral("/a/image/1.jpg")));
}

QString chainFavourite()
{
    return QStringLiteral("/a/cpd/chain-1.xml /a/thumb/1.png 1");
}

QString failure(const QString &text)
{
    return QStringLiteral("Error: ") + text;
}

} // namespace

class TestLoadingPageBudget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void favouritesShareOneBudget_data();
    void favouritesShareOneBudget();

private:
    // The favourites' pages over all levels, in favourite order; false when
    // the wizard did not finish.
    bool load(Vellora &vellora, QList<int> &pages);
    QStringList messages() const;

    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
    std::unique_ptr<ScriptedScreens> m_screens;
    RecordingPrompt m_prompt;
    std::unique_ptr<ScopedPrompt> m_installed;
    // The requests are counted as the course makes them.
    SequentialFetching m_sequential;
};

void TestLoadingPageBudget::init()
{
    m_folder = std::make_unique<CollectionsFolder>();
    m_server = std::make_unique<ServerThread>(m_folder->root());
    m_screens = std::make_unique<ScriptedScreens>();
    m_screens->url = m_server->baseUrl();
    m_prompt.clear();
    m_installed = std::make_unique<ScopedPrompt>(m_prompt);
}

void TestLoadingPageBudget::cleanup()
{
    m_installed.reset();
    m_screens.reset();
    m_server.reset();
    m_folder.reset();
}

bool TestLoadingPageBudget::load(Vellora &vellora, QList<int> &pages)
{
    VelloraSeams::attachScreens(vellora, *m_screens);
    if (!vellora.startWizard(11))
        return false;
    for (qint32 i = 1; i <= vellora.returnNumItems(); ++i)
        pages << pagesBelow(*vellora.getItem(i));
    return true;
}

QStringList TestLoadingPageBudget::messages() const
{
    QStringList lines;
    for (const RecordingPrompt::Message &m : m_prompt.messages())
        lines << m.title + QStringLiteral(": ") + m.text;
    return lines;
}

void TestLoadingPageBudget::favouritesShareOneBudget_data()
{
    QTest::addColumn<int>("favourites");  // each the first level of the chain
    QTest::addColumn<int>("perLevel");
    QTest::addColumn<int>("levels");
    QTest::addColumn<QList<int>>("pages"); // over all levels, per favourite
    QTest::addColumn<int>("requests");     // the favourites page, catalogue and configuration included
    QTest::addColumn<QStringList>("messages");

    const QString tooDeep = failure(QStringLiteral("Compound objects nested too deeply."));
    const QString tooLarge = failure(QStringLiteral("Compound object too large: only its first 10000 pages were read."));
    // Three a level down to the nesting limit: 9,840 pages a favourite, and
    // a document for each of the 3,279 compound ones above the limit. The
    // second favourite gets the 160 pages left, made depth first: its first
    // branch reaches the nesting limit, and 56 of its pages fetch their
    // documents before the budget runs out. The third fetches its own
    // document, as it was fetched ahead, and makes no page. Every favourite
    // fetches its document, description and thumbnail, every page its
    // description.
    QTest::newRow("3 a level, 3 favourites")
        << 3 << 3 << 10 << QList<int>{9840, 160, 0} << 3 + 3 * 3 + 3279 + 56 + 10000
        << QStringList{tooDeep, tooDeep, tooLarge};
}

void TestLoadingPageBudget::favouritesShareOneBudget()
{
    QFETCH(int, favourites);
    QFETCH(int, perLevel);
    QFETCH(int, levels);
    QFETCH(QList<int>, pages);
    QFETCH(int, requests);
    QFETCH(QStringList, messages);
    writeChain(*m_folder, perLevel, levels);
    m_folder->setFavorites(QStringList(favourites, chainFavourite()));

    Vellora vellora;
    QList<int> made;
    QVERIFY(load(vellora, made));

    QCOMPARE(made, pages);
    QCOMPARE(m_server->server().requestLog().size(), requests);
    QCOMPARE(this->messages(), messages);

    // The next loading has a budget of its own.
    m_folder->setFavorites({chainFavourite()});
    writeChain(*m_folder, 2, 3);
    m_server->server().clearRequestLog();
    m_prompt.clear();
    made.clear();
    QVERIFY(load(vellora, made));
    QCOMPARE(made, QList<int>{2 + 4 + 8});
    QCOMPARE(this->messages(), QStringList());
}

QTEST_GUILESS_MAIN(TestLoadingPageBudget)
#include "tst_loading_page_budget.moc"
