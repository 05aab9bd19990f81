// The summary page behind the screens interface: setup shows it, Advanced
// opens the given chooser, the flags are read after the page was hidden.

#include "collection/ContentCollection.h"
#include "wizard/QtSummaryScreen.h"
#include "wizard/frmWizFinal.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Records how it was opened; a chooser that is never shown.
class RecordingChooser : public ChooserScreen
{
public:
    // Each call records its array and count; nothing is shown, so clicking Advanced on the modal
    // summary page returns at once.
    void SetupEx(CollectionArray &tempCol, qint32 lTempNumCols) override
    {
        opened.push_back(tempCol);
        counts << lTempNumCols;
    }
    bool bCancel() const override { return false; }
    void unload() override {}

    std::vector<CollectionArray> opened;
    QList<qint32> counts;
};

} // namespace

class TestQtSummaryScreen : public QObject
{
    Q_OBJECT

private slots:
    // Unloads the summary page after each test, so the next test starts with no page loaded.
    void cleanup() { frmWizFinal::unloadInstance(); }

    void advancedOpensTheChooserAndFlagsAreRead();
    void unloadedPageReadsAsFresh();
};

// setup shows the summary page modally and blocks until the page closes.
void TestQtSummaryScreen::advancedOpensTheChooserAndFlagsAreRead()
{
    auto collection = std::make_shared<ContentCollection>();
    collection->szURL = QStringLiteral("http://server");
    collection->szCollectionName = QStringLiteral("Maps");
    CollectionArray collections{collection, nullptr};
    RecordingChooser chooser;
    QtSummaryScreen screen(&chooser);

    QTimer armed;
    armed.setSingleShot(true);
    // The timer runs inside setup's modal loop. If no modal page is active, it returns without
    // acting.
    connect(&armed, &QTimer::timeout, this, [] {
        auto *page = qobject_cast<frmWizFinal *>(QApplication::activeModalWidget());
        if (!page)
            return;
        // Advanced calls the chooser's SetupEx with the same array and count that setup received.
        // Unticking Metadata and then pressing Finish sets the flags that are read after setup
        // returns.
        page->cmdAdvanced->click();
        page->ckMetadata->setChecked(false);
        page->cmdFinish->click();
    });
    armed.start(0);
    screen.setup(QStringLiteral("Adding 0 from 1 collections."), collections, 1);

    QCOMPARE(chooser.counts, QList<qint32>{1});
    // This compares the whole array as passed, including its trailing null entry.
    QVERIFY(chooser.opened.front() == collections);
    QVERIFY(!screen.bCancel());
    QVERIFY(screen.titleChecked());
    QVERIFY(!screen.metadataChecked());
    // Unloading the screen must also destroy the page.
    screen.unload();
    QVERIFY(!frmWizFinal::isLoaded());
}

// A screen that was never set up reads as not cancelled with both boxes checked, and reading these
// flags must not load the page.
void TestQtSummaryScreen::unloadedPageReadsAsFresh()
{
    QtSummaryScreen screen;
    QVERIFY(!screen.bCancel());
    QVERIFY(screen.titleChecked());
    QVERIFY(screen.metadataChecked());
    QVERIFY(!frmWizFinal::isLoaded()); // reading did not create the page
}

QTEST_MAIN(TestQtSummaryScreen)
#include "tst_QtSummaryScreen.moc"
