// The about box.

#include "core/PluginVersion.h"
#include "wizard/frmAbout.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestFrmAbout : public QObject
{
    Q_OBJECT

private slots:
    // Unloads the about box after each test, so the next one builds it afresh.
    void cleanup() { frmAbout::unloadInstance(); }

    void textsAfterLoading();
    void controlsCarryTheirNames();
    void okClosesAndUnloads();
};

// instance() loads the about box without showing it; the texts are already set at that point, and
// the disclaimer label is empty.
void TestFrmAbout::textsAfterLoading()
{
    frmAbout &about = frmAbout::instance();
    QCOMPARE(about.windowTitle(), QStringLiteral("About Vellora PowerPoint Plug-in"));
    QCOMPARE(about.lblTitle->text(), QStringLiteral("Vellora PowerPoint Plug-in"));
    // The number the project is built as (its project() call), as the about box shows it.
    QCOMPARE(about.lblVersion->text(), QStringLiteral("Version ") + QString::fromLatin1(PluginVersion::Text));
    QCOMPARE(about.lblDescription->text(),
             QStringLiteral("Imports items stored using My Favorites on a Vellora Server version 3.3 or higher."));
    QCOMPARE(about.lblDisclaimer->text(), QString());
    QCOMPARE(about.cmdOK->text(), QStringLiteral("&OK"));
    QVERIFY(about.isModal());
}

void TestFrmAbout::controlsCarryTheirNames()
{
    frmAbout &about = frmAbout::instance();
    QCOMPARE(about.objectName(), QStringLiteral("frmAbout"));
    // Each label must be findable by its object name; the name doubles as the failure message.
    for (const char *name : {"picIcon", "lblDescription", "lblTitle", "lblVersion", "lblDisclaimer"})
        QVERIFY2(about.findChild<QLabel *>(QString::fromLatin1(name)), name);
    QCOMPARE(about.findChild<QPushButton *>(QStringLiteral("cmdOK")), about.cmdOK);
    QCOMPARE(about.findChild<QFrame *>(QStringLiteral("Line1")), about.Line1);
    QCOMPARE(about.Line1->frameShadow(), QFrame::Sunken);
    // The icon label must carry a loaded pixmap, not an empty one.
    QVERIFY(!about.picIcon->pixmap().isNull());
}

// showModal blocks in the dialog's own event loop. The zero-delay timer runs inside that loop and
// clicks OK, and once showModal returns the box must be unloaded.
void TestFrmAbout::okClosesAndUnloads()
{
    bool shownModally = false;
    QTimer::singleShot(0, [&] {
        auto *about = qobject_cast<frmAbout *>(QApplication::activeModalWidget());
        shownModally = about != nullptr;
        if (about)
            QTest::mouseClick(about->cmdOK, Qt::LeftButton);
    });

    frmAbout::showModal();

    QVERIFY(shownModally);
    QVERIFY(!frmAbout::isLoaded());
}

QTEST_MAIN(TestFrmAbout)
#include "tst_frmAbout.moc"
