// The welcome page: the remembered URLs it shows, what Next, Delete, About
// and Cancel do, and the exact value it leaves in the settings store.

#include "core/ServerUrlList.h"
#include "platform/SettingsStore.h"
#include "wizard/frmAbout.h"
#include "wizard/Twips.h"
#include "wizard/frmWiz1.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Name of the value that holds the URL list under each version's key. store() and stored() both
// use it, and eachHostVersionHasItsOwnList reads it under a literal key path.
const QString kValueName = QStringLiteral("URL");
// The exact instruction text the page must show. Both controlsAsDesigned and
// loadShowsTheStoredList compare against it, so any change of wording must be made here as well.
const QString kWelcome = QStringLiteral(
    "Welcome to the Vellora PowerPoint Plug-in. Using the Plug-in you can add items saved in My Favorites to "
    "PowerPoint.\n\nEnter the URL of a Vellora Server:");

// How the user confirms the URL.
enum class Confirm { ClickNext, EnterInField };

// Replaces the edit field's text by typing, as a user does.
void typeUrl(frmWiz1 &page, const QString &text)
{
    QLineEdit *field = page.cbURL->lineEdit();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Returns the combo's items in their order, empty items included, so they can be compared with the
// expected lists of the data rows.
QStringList shownEntries(const frmWiz1 &page)
{
    QStringList entries;
    for (int i = 0; i < page.cbURL->count(); ++i)
        entries.append(page.cbURL->itemText(i));
    return entries;
}

// Records what showPage saw. Every flag starts false, so if the callback never ran, each QVERIFY
// on these flags fails.
struct Showing
{
    // True only when the active modal widget was a frmWiz1 at the moment the zero timer fired.
    bool shownModally = false;
    bool active = false;       // the page had the keyboard, as a shown dialog has
    bool closedByUser = false; // false: the page was still open after the user's steps
};

// Shows the page modally and lets `user` act on it once it is up. A page
// that the user's steps left open is closed with done(), which sets no flag,
// so that the test goes on and reports it.
Showing showPage(const std::function<void(frmWiz1 &)> &user, qint16 hostVersion = 11)
{
    Showing showing;
    // The zero timer runs once showModal's event loop is turning. It captures `showing` and `user`
    // by reference, which relies on showModal not returning before the timer has run.
    QTimer::singleShot(0, [&] {
        auto *page = qobject_cast<frmWiz1 *>(QApplication::activeModalWidget());
        showing.shownModally = page != nullptr;
        // With no modal page found, the instance is rejected anyway, so showModal returns and the
        // test reports shownModally as false instead of waiting forever.
        if (!page) {
            frmWiz1::instance().done(QDialog::Rejected);
            return;
        }
        // The offscreen platform does not activate a new window by itself.
        page->activateWindow();
        // The result is only recorded: the user's steps run even if the page never became active.
        showing.active = QTest::qWaitForWindowActive(page);
        user(*page);
        // This is read before the fallback done() below, so a page that only this helper closed
        // counts as still open.
        showing.closedByUser = !page->isVisible();
        if (page->isVisible())
            page->done(QDialog::Rejected);
    });
    // hostVersion chooses which version's stored list the page loads and writes. The default of 11
    // matches the store(11, ...) calls made by most tests.
    frmWiz1::instance().showModal(hostVersion);
    return showing;
}

} // namespace

// Qt Test runs init and cleanup around every test slot, so each test starts with an empty
// temporary store and with the page and about box unloaded. Each _data slot supplies the rows for
// the slot of the same name.
class TestFrmWiz1 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsAsDesigned();
    void loadShowsTheStoredList_data();
    void loadShowsTheStoredList();
    void nextStoresTheList_data();
    void nextStoresTheList();
    void deleteChangesOnlyTheShownList_data();
    void deleteChangesOnlyTheShownList();
    void deleteThenNextStoresTheShorterList();
    void nextKeepsWhatAnotherRunStoredMeanwhile_data();
    void nextKeepsWhatAnotherRunStoredMeanwhile();
    void leavingWithoutNext_data();
    void leavingWithoutNext();
    void eachShowingStartsAfresh();
    void eachHostVersionHasItsOwnList_data();
    void eachHostVersionHasItsOwnList();
    void unwritableStoreKeepsThePageOpen();
    void aboutOpensTheAboutBox();

private:
    // The QVERIFY inside this helper returns only from the helper when it fails. The test is
    // marked failed, but its caller carries on.
    static void store(qint16 version, const QString &value);
    // Returns both the text and its length, and the tests check both.
    static qvRegUtils::StoredText stored(qint16 version);

    // Owns the temporary folder. Resetting it in cleanup removes the folder together with every
    // settings file written into it.
    std::unique_ptr<QTemporaryDir> m_store;
};

void TestFrmWiz1::init()
{
    // A new folder for each test, so no test sees lists that another test stored.
    m_store = std::make_unique<QTemporaryDir>();
    QVERIFY(m_store->isValid());
    qvRegUtils::setStoreFolder(m_store->path());
}

void TestFrmWiz1::cleanup()
{
    // Unloading the singletons makes the next test's instance() build a fresh page, so szURL and
    // bCancel do not carry over from one test to the next.
    frmAbout::unloadInstance();
    frmWiz1::unloadInstance();
    // The store is pointed away from the folder before the reset below deletes it.
    qvRegUtils::setStoreFolder(QString());
    m_store.reset();
}

void TestFrmWiz1::store(qint16 version, const QString &value)
{
    // keyFor turns a host version into its key path. eachHostVersionHasItsOwnList pins which key
    // each version uses.
    QVERIFY(qvRegUtils::qvRegStrWrite(ServerUrlList::keyFor(version), kValueName, value));
}

qvRegUtils::StoredText TestFrmWiz1::stored(qint16 version)
{
    return qvRegUtils::qvRegStrRead(ServerUrlList::keyFor(version), kValueName);
}

// Geometry, focus and the default button are captured while the page is up and active. Names,
// texts and the focus chain are checked afterwards on the same instance, which stays loaded until
// cleanup.
void TestFrmWiz1::controlsAsDesigned()
{
    QRect pictureBox, nextBox, closeBox, aboutBox;
    QSize clientSize;
    bool focusOnField = false;
    bool nextIsDefault = false;
    // The callback does not close the page, so showPage closes it and closedByUser must be false.
    const Showing showing = showPage([&](frmWiz1 &page) {
        clientSize = page.size();
        pictureBox = page.Picture1->geometry();
        aboutBox = page.cmdAbout->geometry();
        nextBox = page.cmdNext->geometry();
        closeBox = page.cmdClose->geometry();
        focusOnField = page.cbURL->hasFocus();
        nextIsDefault = page.cmdNext->isDefault();
    });
    QVERIFY(showing.shownModally);
    QVERIFY(showing.active);
    QVERIFY(!showing.closedByUser);

    frmWiz1 &page = frmWiz1::instance();
    QCOMPARE(page.objectName(), QStringLiteral("frmWiz1"));
    QCOMPARE(page.windowTitle(), QStringLiteral("Vellora PowerPoint Plug-in - Welcome"));
    // The expected size goes through Twips::toPixels, so this check follows whatever conversion
    // that helper applies.
    QCOMPARE(clientSize, QSize(Twips::toPixels(6588), Twips::toPixels(4608)));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("Picture1")), page.Picture1);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lblInstructions")), page.lblInstructions);
    QCOMPARE(page.findChild<QComboBox *>(QStringLiteral("cbURL")), page.cbURL);
    // Each button must be findable by its object name and must be the same object as the member
    // pointer.
    const std::pair<QPushButton *, const char *> buttons[] = {{page.cmdDelete, "cmdDelete"},
                                                              {page.cmdAbout, "cmdAbout"},
                                                              {page.cmdNext, "cmdNext"},
                                                              {page.cmdClose, "cmdClose"}};
    for (const auto &[button, name] : buttons)
        QCOMPARE(page.findChild<QPushButton *>(QString::fromLatin1(name)), button);
    QCOMPARE(page.cmdDelete->text(), QStringLiteral("&Delete"));
    QCOMPARE(page.cmdAbout->text(), QStringLiteral("&About"));
    QCOMPARE(page.cmdNext->text(), QStringLiteral("&Next"));
    QCOMPARE(page.cmdClose->text(), QStringLiteral("&Cancel"));
    QCOMPARE(page.lblInstructions->text(), kWelcome);
    // The access keys (a shortcut clicks its button only after a short animation).
    QCOMPARE(page.cmdDelete->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D));
    QCOMPARE(page.cmdAbout->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
    QCOMPARE(page.cmdNext->shortcut(), QKeySequence(Qt::ALT | Qt::Key_N));
    QCOMPARE(page.cmdClose->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    QVERIFY(nextIsDefault);
    QVERIFY(page.cbURL->isEditable());
    QVERIFY(focusOnField);

    // Tab goes from the field along the buttons, left to right.
    QCOMPARE(page.cbURL->nextInFocusChain(), page.cbURL->lineEdit());
    // The combo's own line edit sits between the combo and Delete in the chain, so Tab from the
    // field lands on Delete.
    QCOMPARE(page.cbURL->lineEdit()->nextInFocusChain(), page.cmdDelete);
    QCOMPARE(page.cmdDelete->nextInFocusChain(), page.cmdAbout);
    QCOMPARE(page.cmdAbout->nextInFocusChain(), page.cmdNext);
    QCOMPARE(page.cmdNext->nextInFocusChain(), page.cmdClose);

    QCOMPARE(pictureBox, Twips::rect(0, 0, 1368, 3648));
    // The picture's pixmap is checked in pixels, not through Twips like every other size here.
    QCOMPARE(page.Picture1->pixmap().size(), QSize(110, 300));
    QCOMPARE(page.lblInstructions->geometry(), Twips::rect(1920, 120, 4575, 1815));
    QCOMPARE(page.cbURL->geometry(), Twips::rect(1800, 2520, 3735, 315));
    QCOMPARE(page.cmdDelete->geometry(), Twips::rect(5640, 2520, 855, 375));
    // Loading sizes the bottom row; the resize rule places it: Cancel 200
    // twips from the right edge, Next 40 to its left, About 40 right of the picture.
    const int closeLeft = clientSize.width() - Twips::toPixels(1575) - Twips::toPixels(200);
    QCOMPARE(closeBox, QRect(closeLeft, Twips::toPixels(3960), Twips::toPixels(1575), Twips::toPixels(375)));
    QCOMPARE(nextBox, QRect(closeLeft - Twips::toPixels(1575) - Twips::toPixels(40), Twips::toPixels(3960),
                            Twips::toPixels(1575), Twips::toPixels(375)));
    // QRect::right() is left + width - 1, so the + 1 gives the first pixel after the picture, and
    // the gap is added to that.
    QCOMPARE(aboutBox, QRect(pictureBox.right() + 1 + Twips::toPixels(40), Twips::toPixels(3960),
                             Twips::toPixels(1050), Twips::toPixels(375)));
    // The strict comparisons require a gap between the buttons, not merely no overlap.
    QVERIFY(nextBox.right() < closeBox.left());
    QVERIFY(aboutBox.right() < nextBox.left());
}

void TestFrmWiz1::loadShowsTheStoredList_data()
{
    // An empty value means nothing is written, so the first-run row tests an absent value.
    QTest::addColumn<QString>("value"); // empty: nothing stored
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("current");

    QTest::newRow("first run") << "" << QStringList() << "http://" << -1;
    QTest::newRow("three URLs, the third shown")
        << "http://a.example\rhttp://b.example\rhttp://c.example"
        << QStringList{QStringLiteral("http://a.example"), QStringLiteral("http://b.example"),
                       QStringLiteral("http://c.example")}
        << "http://c.example" << 2;
    // A single trailing carriage return ends the last entry instead of starting a new one, so two
    // entries remain and the second is shown.
    QTest::newRow("carriage return at the end gives no empty entry")
        << "http://a.example\rhttp://b.example\r"
        << QStringList{QStringLiteral("http://a.example"), QStringLiteral("http://b.example")} << "http://b.example"
        << 1;
    // Only the piece after a final carriage return is dropped. An empty piece in the middle stays,
    // so "a\r\rb" gives three entries.
    QTest::newRow("empty piece between two carriage returns is an entry")
        << "http://a.example\r\rhttp://b.example"
        << QStringList{QStringLiteral("http://a.example"), QString(), QStringLiteral("http://b.example")}
        << "http://b.example" << 2;
    // "\r" splits into two empty pieces. The final one is dropped, which leaves one empty entry,
    // shown at index 0 with an empty field.
    QTest::newRow("a lone carriage return is one empty entry") << "\r" << QStringList{QString()} << "" << 0;
}

void TestFrmWiz1::loadShowsTheStoredList()
{
    QFETCH(QString, value);
    QFETCH(QStringList, entries);
    QFETCH(QString, field);
    QFETCH(int, current);
    // The same rule as in the data: an empty row value writes nothing.
    if (!value.isEmpty())
        store(11, value);

    QStringList shown;
    QString shownField;
    // -2 is neither a valid index nor -1, so the comparison fails if the callback never ran.
    int shownCurrent = -2;
    QString label;
    const Showing showing = showPage([&](frmWiz1 &page) {
        shown = shownEntries(page);
        shownField = page.cbURL->currentText();
        shownCurrent = page.cbURL->currentIndex();
        label = page.lblInstructions->text();
        QTest::mouseClick(page.cmdClose, Qt::LeftButton);
    });

    QVERIFY(showing.shownModally);
    QVERIFY(showing.active);
    QVERIFY(showing.closedByUser);
    QCOMPARE(shown, entries);
    QCOMPARE(shownField, field);
    QCOMPARE(shownCurrent, current);
    QCOMPARE(label, kWelcome);
    // Showing and cancelling writes nothing.
    QCOMPARE(stored(11).length, qint32(value.size()));
    QCOMPARE(stored(11).text, value);
}

void TestFrmWiz1::nextStoresTheList_data()
{
    QTest::addColumn<QString>("value");   // stored before; empty: nothing stored
    QTest::addColumn<int>("upPresses");   // chooses an earlier entry with the Up key
    QTest::addColumn<QString>("typed");   // typed over the field unless null
    QTest::addColumn<Confirm>("confirm");
    QTest::addColumn<QString>("url");     // szURL afterwards
    QTest::addColumn<QString>("stored");  // the stored value afterwards

    const QString three = QStringLiteral("http://a.example\rhttp://b.example\rhttp://c.example");
    // A first run stores the single URL with no carriage return.
    QTest::newRow("first run, host name without scheme")
        << "" << 0 << "example.org" << Confirm::ClickNext << "http://example.org" << "http://example.org";
    QTest::newRow("first run, field left as shown")
        << "" << 0 << QString() << Confirm::ClickNext << "http://" << "http://";
    QTest::newRow("first run, empty field") << "" << 0 << "" << Confirm::ClickNext << "http://" << "http://";
    // The third entry is already listed, so the same three entries are written back, each followed
    // by a carriage return.
    QTest::newRow("the shown third entry adds nothing")
        << three << 0 << QString() << Confirm::ClickNext << "http://c.example"
        << "http://a.example\rhttp://b.example\rhttp://c.example\r";
    // Two presses of Up from index 2 reach index 0.
    QTest::newRow("choosing the first entry adds nothing")
        << three << 2 << QString() << Confirm::ClickNext << "http://a.example"
        << "http://a.example\rhttp://b.example\rhttp://c.example\r";
    QTest::newRow("a new URL goes last without carriage return")
        << three << 0 << "http://d.example" << Confirm::ClickNext << "http://d.example"
        << "http://a.example\rhttp://b.example\rhttp://c.example\rhttp://d.example";
    QTest::newRow("a URL differing in letter case is new")
        << three << 0 << "http://B.example" << Confirm::ClickNext << "http://B.example"
        << "http://a.example\rhttp://b.example\rhttp://c.example\rhttp://B.example";
    QTest::newRow("Enter keeps the typed letter case")
        << three << 0 << "http://B.example" << Confirm::EnterInField << "http://B.example"
        << "http://a.example\rhttp://b.example\rhttp://c.example\rhttp://B.example";
    QTest::newRow("choosing the second entry adds nothing")
        << three << 1 << QString() << Confirm::ClickNext << "http://b.example"
        << "http://a.example\rhttp://b.example\rhttp://c.example\r";
    QTest::newRow("an upper-case scheme is written in lower case and matches an entry")
        << three << 0 << "HTTP://b.example" << Confirm::ClickNext << "http://b.example"
        << "http://a.example\rhttp://b.example\rhttp://c.example\r";
    // The https scheme is recognised in any letter case and written in lower case. The port and
    // path are kept as typed.
    QTest::newRow("https is kept") << "" << 0 << "HttpS://secure.example:8443/"
                                   << Confirm::ClickNext << "https://secure.example:8443/"
                                   << "https://secure.example:8443/";
    QTest::newRow("another scheme gets the prefix")
        << "" << 0 << "ftp://files.example" << Confirm::ClickNext << "http://ftp://files.example"
        << "http://ftp://files.example";
    QTest::newRow("a trailing slash stays")
        << "" << 0 << "example.org/" << Confirm::ClickNext << "http://example.org/" << "http://example.org/";
}

void TestFrmWiz1::nextStoresTheList()
{
    QFETCH(QString, value);
    QFETCH(int, upPresses);
    QFETCH(QString, typed);
    QFETCH(Confirm, confirm);
    QFETCH(QString, url);
    QFETCH(QString, stored);
    if (!value.isEmpty())
        store(11, value);

    const Showing showing = showPage([&](frmWiz1 &page) {
        // Each press of Up moves the combo one entry back from the shown one.
        for (int i = 0; i < upPresses; ++i)
            QTest::keyClick(page.cbURL, Qt::Key_Up);
        // A null string leaves the field as loaded. An empty but non-null string clears it, which
        // separates the "field left as shown" row from the "empty field" row.
        if (!typed.isNull())
            typeUrl(page, typed);
        switch (confirm) {
        case Confirm::ClickNext:
            QTest::mouseClick(page.cmdNext, Qt::LeftButton);
            break;
        case Confirm::EnterInField:
            // Return in the field must act like clicking Next. The row using it checks that the
            // typed letter case reaches szURL and the store unchanged.
            QTest::keyClick(page.cbURL->lineEdit(), Qt::Key_Return);
            break;
        }
    });

    QVERIFY(showing.shownModally);
    QVERIFY(showing.active);
    QVERIFY(showing.closedByUser);
    frmWiz1 &page = frmWiz1::instance();
    // szURL holds the URL after the prefix and scheme rules, and bCancel is false after Next.
    QCOMPARE(page.szURL, url);
    QCOMPARE(page.bCancel, false);
    QCOMPARE(TestFrmWiz1::stored(11).text, stored);
    QCOMPARE(TestFrmWiz1::stored(11).length, qint32(stored.size()));
}

// Data rows for Delete. The exact, case-sensitive match of the field text is removed, and the
// entry before it is then shown. Deleting the first entry shows none (index -1), and a text with
// no match leaves the list and shows its last entry.
void TestFrmWiz1::deleteChangesOnlyTheShownList_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("current");

    QTest::newRow("the second of three, the first shown")
        << "http://b.example" << QStringList{QStringLiteral("http://a.example"), QStringLiteral("http://c.example")}
        << "http://a.example" << 0;
    QTest::newRow("the first, no entry shown")
        << "http://a.example" << QStringList{QStringLiteral("http://b.example"), QStringLiteral("http://c.example")}
        << "" << -1;
    QTest::newRow("the last, the one before shown")
        << "http://c.example" << QStringList{QStringLiteral("http://a.example"), QStringLiteral("http://b.example")}
        << "http://b.example" << 1;
    QTest::newRow("no match, the last shown")
        << "http://z.example"
        << QStringList{QStringLiteral("http://a.example"), QStringLiteral("http://b.example"),
                       QStringLiteral("http://c.example")}
        << "http://c.example" << 2;
    QTest::newRow("a match only in letter case is no match")
        << "http://B.example"
        << QStringList{QStringLiteral("http://a.example"), QStringLiteral("http://b.example"),
                       QStringLiteral("http://c.example")}
        << "http://c.example" << 2;
}

// Delete shortens the shown list only; Cancel afterwards leaves the stored value as it was.
void TestFrmWiz1::deleteChangesOnlyTheShownList()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, entries);
    QFETCH(QString, field);
    QFETCH(int, current);
    const QString value = QStringLiteral("http://a.example\rhttp://b.example\rhttp://c.example");
    store(11, value);

    QStringList shown;
    QString shownField;
    int shownCurrent = -2;
    QString storedMeanwhile;
    const Showing showing = showPage([&](frmWiz1 &page) {
        typeUrl(page, typed);
        QTest::mouseClick(page.cmdDelete, Qt::LeftButton);
        shown = shownEntries(page);
        shownField = page.cbURL->currentText();
        shownCurrent = page.cbURL->currentIndex();
        // Read while the page is still open, to show that Delete itself writes nothing.
        storedMeanwhile = stored(11).text;
        QTest::mouseClick(page.cmdClose, Qt::LeftButton);
    });

    QVERIFY(showing.closedByUser);
    QCOMPARE(shown, entries);
    QCOMPARE(shownField, field);
    QCOMPARE(shownCurrent, current);
    QCOMPARE(storedMeanwhile, value);
    QCOMPARE(stored(11).text, value);
    // This instance has had no Next, so szURL is still empty after Cancel.
    QCOMPARE(frmWiz1::instance().bCancel, true);
    QCOMPARE(frmWiz1::instance().szURL, QString());
}

void TestFrmWiz1::deleteThenNextStoresTheShorterList()
{
    store(11, QStringLiteral("http://a.example\rhttp://b.example\rhttp://c.example"));
    // Up from c shows b. Delete removes b and shows a. Next then takes a, which is already listed,
    // so a and c are written back, each followed by a carriage return.
    const Showing showing = showPage([](frmWiz1 &page) {
        QTest::keyClick(page.cbURL, Qt::Key_Up); // shows b
        QTest::mouseClick(page.cmdDelete, Qt::LeftButton);
        QTest::mouseClick(page.cmdNext, Qt::LeftButton);
    });
    QVERIFY(showing.closedByUser);
    QCOMPARE(frmWiz1::instance().szURL, QStringLiteral("http://a.example"));
    QCOMPARE(stored(11).text, QStringLiteral("http://a.example\rhttp://c.example\r"));
}

// Data rows for a list changed while the page is up. Next re-reads the stored list and applies
// only the user's Delete and new URL to it.
void TestFrmWiz1::nextKeepsWhatAnotherRunStoredMeanwhile_data()
{
    QTest::addColumn<QString>("meanwhile"); // what another run stored while the page was up
    QTest::addColumn<int>("upPresses");
    QTest::addColumn<bool>("deleteShown");  // Delete on the entry then shown
    QTest::addColumn<QString>("typed");     // typed over the field unless null
    QTest::addColumn<QString>("stored");

    // Shown: a, b, c.
    QTest::newRow("another run's URL stays, the new one goes last")
        << "http://a.example\rhttp://b.example\rhttp://c.example\rhttp://x.example" << 0 << false
        << "http://d.example" << "http://a.example\rhttp://b.example\rhttp://c.example\rhttp://x.example\rhttp://d.example";
    QTest::newRow("a known URL adds nothing to the other run's list")
        << "http://a.example\rhttp://b.example\rhttp://c.example\rhttp://x.example" << 0 << false << QString()
        << "http://a.example\rhttp://b.example\rhttp://c.example\rhttp://x.example\r";
    // One press of Up shows b, and Delete removes b from the re-read list too.
    QTest::newRow("the user's Delete still takes its entry out")
        << "http://a.example\rhttp://b.example\rhttp://c.example\rhttp://x.example" << 1 << true << QString()
        << "http://a.example\rhttp://c.example\rhttp://x.example\r";
    // The other run removed b. The user never deleted b, so it does not come back, and only d is
    // appended.
    QTest::newRow("what the other run deleted stays deleted")
        << "http://a.example\rhttp://c.example" << 0 << false << "http://d.example"
        << "http://a.example\rhttp://c.example\rhttp://d.example";
    // d is already in the re-read list, so nothing is appended, and every entry gets a trailing
    // carriage return.
    QTest::newRow("the URL the other run added is not added twice")
        << "http://a.example\rhttp://b.example\rhttp://c.example\rhttp://d.example" << 0 << false
        << "http://d.example" << "http://a.example\rhttp://b.example\rhttp://c.example\rhttp://d.example\r";
}

// Another run of the program shares the store: the list it stored while this
// page was up is what Next applies the user's Delete and new URL to.
void TestFrmWiz1::nextKeepsWhatAnotherRunStoredMeanwhile()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, upPresses);
    QFETCH(bool, deleteShown);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    store(11, QStringLiteral("http://a.example\rhttp://b.example\rhttp://c.example"));

    const Showing showing = showPage([&](frmWiz1 &page) {
        // Written after the page has loaded a, b and c, so the page's list and the stored one
        // differ when Next is clicked.
        store(11, meanwhile);
        for (int i = 0; i < upPresses; ++i)
            QTest::keyClick(page.cbURL, Qt::Key_Up);
        if (deleteShown)
            QTest::mouseClick(page.cmdDelete, Qt::LeftButton);
        if (!typed.isNull())
            typeUrl(page, typed);
        QTest::mouseClick(page.cmdNext, Qt::LeftButton);
    });

    QVERIFY(showing.closedByUser);
    QCOMPARE(TestFrmWiz1::stored(11).text, stored);
}

// The three ways of leaving the page other than Next.
void TestFrmWiz1::leavingWithoutNext_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "cancel";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

// Every way out other than Next means Cancel; szURL keeps the URL of the
// last Next and the stored value stays as that Next left it.
void TestFrmWiz1::leavingWithoutNext()
{
    QFETCH(QString, how);
    // The first showing does a Next, which sets the stored value and szURL that the second showing
    // must leave alone.
    Showing showing = showPage([](frmWiz1 &page) {
        typeUrl(page, QStringLiteral("first.example"));
        QTest::mouseClick(page.cmdNext, Qt::LeftButton);
    });
    QVERIFY(showing.closedByUser);
    QCOMPARE(frmWiz1::instance().bCancel, false);

    // The second showing uses the same instance with no unload in between. It types a new URL and
    // then leaves by the way the row names.
    showing = showPage([&](frmWiz1 &page) {
        typeUrl(page, QStringLiteral("second.example"));
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(page.cmdClose, Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(page.cbURL->lineEdit(), Qt::Key_Escape);
        else
            page.close();
    });

    QVERIFY(showing.closedByUser);
    frmWiz1 &page = frmWiz1::instance();
    QCOMPARE(page.bCancel, true);
    // The URL typed before leaving does not reach szURL; szURL still holds the first one.
    QCOMPARE(page.szURL, QStringLiteral("http://first.example"));
    QCOMPARE(stored(11).text, QStringLiteral("http://first.example"));
}

void TestFrmWiz1::eachShowingStartsAfresh()
{
    // Cancel must not write the shortened list, and the next showing must load the stored list
    // again.
    store(11, QStringLiteral("http://a.example\rhttp://b.example"));
    showPage([](frmWiz1 &page) {
        QTest::mouseClick(page.cmdDelete, Qt::LeftButton); // b leaves the shown list only
        QTest::mouseClick(page.cmdClose, Qt::LeftButton);
    });
    QCOMPARE(frmWiz1::instance().bCancel, true);

    // Starts true, so the check below proves that the page reset bCancel when it was shown again.
    bool cancelWhileShown = true;
    QStringList shown;
    showPage([&](frmWiz1 &page) {
        cancelWhileShown = page.bCancel;
        shown = shownEntries(page);
        QTest::mouseClick(page.cmdNext, Qt::LeftButton);
    });
    // bCancel went back to false when the page was shown, even though the previous showing ended
    // in Cancel.
    QCOMPARE(cancelWhileShown, false);
    QCOMPARE(shown, QStringList({QStringLiteral("http://a.example"), QStringLiteral("http://b.example")}));
    QCOMPARE(frmWiz1::instance().bCancel, false);
    QCOMPARE(frmWiz1::instance().szURL, QStringLiteral("http://b.example"));

    // An unloaded page comes back without a URL.
    frmWiz1::unloadInstance();
    // isLoaded is checked before instance(), because instance() builds a new page when none is
    // loaded.
    QVERIFY(!frmWiz1::isLoaded());
    QCOMPARE(frmWiz1::instance().szURL, QString());
}

void TestFrmWiz1::eachHostVersionHasItsOwnList_data()
{
    // Maps each host version to its expected key path. Versions other than 9, 10 and 11 share the
    // key of 9.
    QTest::addColumn<qint16>("version");
    QTest::addColumn<QString>("key");
    QTest::newRow("9") << qint16(9) << "Software\\Microsoft\\Office\\9.0\\PowerPoint\\Addins\\Vellora";
    QTest::newRow("10") << qint16(10) << "Software\\Microsoft\\Office\\10.0\\PowerPoint\\Addins\\Vellora";
    QTest::newRow("11") << qint16(11) << "Software\\Microsoft\\Office\\11.0\\PowerPoint\\Addins\\Vellora";
    QTest::newRow("any other version uses the key of 9")
        << qint16(12) << "Software\\Microsoft\\Office\\9.0\\PowerPoint\\Addins\\Vellora";
}

void TestFrmWiz1::eachHostVersionHasItsOwnList()
{
    QFETCH(qint16, version);
    QFETCH(QString, key);
    // Every key holds a list of its own before the page runs.
    for (const qint16 other : {qint16(9), qint16(10), qint16(11)})
        store(other, QStringLiteral("http://v%1.example").arg(other));
    // Read through the literal key, not through keyFor, so the row also checks keyFor's mapping.
    const QString before = qvRegUtils::qvRegStrRead(key, kValueName).text;

    QStringList shown;
    showPage(
        [&](frmWiz1 &page) {
            shown = shownEntries(page);
            typeUrl(page, QStringLiteral("new.example"));
            QTest::mouseClick(page.cmdNext, Qt::LeftButton);
        },
        version);

    // The page shows only the one URL stored under its own version's key.
    QCOMPARE(shown, QStringList{before});
    // The new URL is appended after a carriage return, with none after it, as in
    // nextStoresTheList.
    QCOMPARE(qvRegUtils::qvRegStrRead(key, kValueName).text, before + u'\r' + QStringLiteral("http://new.example"));
    // For version 12 the key of 9 is the one written, so 9 is skipped here, and the other keys
    // must keep their own URLs.
    for (const qint16 other : {qint16(9), qint16(10), qint16(11)}) {
        if (ServerUrlList::keyFor(other) != key)
            QCOMPARE(stored(other).text, QStringLiteral("http://v%1.example").arg(other));
    }
}

// A store that cannot be written keeps the page open without a message; the
// user can still cancel.
void TestFrmWiz1::unwritableStoreKeepsThePageOpen()
{
    // The store's folder is a plain file, so no settings file can be made in it.
    const QString blocked = m_store->filePath(QStringLiteral("not-a-folder"));
    // An empty file takes the place where the store expects a folder.
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qvRegUtils::setStoreFolder(blocked);

    bool openAfterNext = false;
    QString field;
    const Showing showing = showPage([&](frmWiz1 &page) {
        field = page.cbURL->currentText();
        typeUrl(page, QStringLiteral("example.org"));
        QTest::mouseClick(page.cmdNext, Qt::LeftButton);
        // After the failed write, the page must still be shown and still be the active modal
        // widget.
        openAfterNext = page.isVisible() && QApplication::activeModalWidget() == &page;
        QTest::mouseClick(page.cmdClose, Qt::LeftButton);
    });

    QVERIFY(showing.closedByUser);
    // The page shows the first-run text, as it does when nothing is stored.
    QCOMPARE(field, QStringLiteral("http://"));
    QVERIFY(openAfterNext);
    // szURL already holds the URL after the prefix rule even though the write failed, and it keeps
    // it after Cancel.
    QCOMPARE(frmWiz1::instance().szURL, QStringLiteral("http://example.org"));
    QCOMPARE(frmWiz1::instance().bCancel, true);
}

void TestFrmWiz1::aboutOpensTheAboutBox()
{
    bool aboutShownModally = false;
    bool pageOpenAfterAbout = false;
    const Showing showing = showPage([&](frmWiz1 &page) {
        // Queued before the click, so the timer fires inside the about box's own modal loop, once
        // that box is up, and clicks its OK button.
        QTimer::singleShot(0, [&] {
            auto *about = qobject_cast<frmAbout *>(QApplication::activeModalWidget());
            aboutShownModally = about != nullptr;
            if (about)
                QTest::mouseClick(about->cmdOK, Qt::LeftButton);
        });
        // The click returns only after the about box has closed, so the page's visibility is read
        // after that.
        QTest::mouseClick(page.cmdAbout, Qt::LeftButton);
        pageOpenAfterAbout = page.isVisible();
    });

    QVERIFY(aboutShownModally);
    QVERIFY(pageOpenAfterAbout);
    QVERIFY(!showing.closedByUser);
    // Closing the about box leaves it unloaded, even before cleanup runs.
    QVERIFY(!frmAbout::isLoaded());
    // About writes nothing, so the store stays empty.
    QCOMPARE(stored(11).length, 0);
}

// Builds the QApplication and runs the private slots of TestFrmWiz1 in the order they are
// declared.
QTEST_MAIN(TestFrmWiz1)
#include "tst_frmWiz1.moc"
