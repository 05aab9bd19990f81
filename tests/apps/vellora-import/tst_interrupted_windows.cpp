// vellora-import in its windows, in process: Ctrl-C and SIGTERM end the
// wizard wherever it waits for the user, as its Cancel buttons do: on the
// welcome page, on the summary page, in the chooser over it, and in a
// message box over a page.

#include "CollectionsFolder.h"
#include "PngPicture.h"
#include "ServerThread.h"

#include "InterruptWatcher.h"
#include "InterruptedWindows.h"
#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "platform/Prompt.h"
#include "platform/SettingsStore.h"
#include "wizard/QtScreens.h"
#include "wizard/dialogWorking.h"
#include "wizard/frmWiz1.h"
#include "wizard/frmWiz2.h"
#include "wizard/frmWizFinal.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {

// Goes through the wizard as a user would, up to the window named
// `interruptIn`, and there raises `signal` once.
class InterruptingUser
{
public:
    InterruptingUser(QString address, QString interruptIn, int signal)
        : m_address(std::move(address))
        , m_interruptIn(std::move(interruptIn))
        , m_signal(signal)
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { step(); });
        m_timer.start();
    }

    QStringList windowsSeen;

private:
    void step()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (m_raised || !modal || !modal->isVisible() || modal == m_lastSeen)
            return;
        if (qobject_cast<dialogWorking *>(modal)) {
            m_lastSeen = nullptr; // up while the favourites load, for as long as that takes
            return;
        }
        m_lastSeen = modal;
        const QString name = qobject_cast<QMessageBox *>(modal) ? QStringLiteral("message box")
                                                                : QString::fromLatin1(modal->metaObject()->className());
        windowsSeen << name;
        if (name == m_interruptIn) {
            m_raised = true;
            std::raise(m_signal);
        } else if (auto *welcome = qobject_cast<frmWiz1 *>(modal)) {
            if (m_interruptIn == u"message box") // as a failure shows one over the page
                QTimer::singleShot(0, welcome, [] { showError(QStringLiteral("Over the welcome page.")); });
            else
                goOn(*welcome);
        } else if (auto *summary = qobject_cast<frmWizFinal *>(modal)) {
            // Advanced blocks while the chooser is up: clicked from a timer of its own.
            QTimer::singleShot(0, summary, [summary] { QTest::mouseClick(summary->cmdAdvanced, Qt::LeftButton); });
        }
    }

    void goOn(frmWiz1 &welcome)
    {
        welcome.cbURL->setEditText(m_address);
        QTest::mouseClick(welcome.cmdNext, Qt::LeftButton);
    }

    QString m_address;
    QString m_interruptIn;
    int m_signal;
    QTimer m_timer;
    QWidget *m_lastSeen = nullptr;
    bool m_raised = false;
};

} // namespace

class TestInterruptedWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void interruptEndsTheWizard_data();
    void interruptEndsTheWizard();
    void dialogAfterTheInterruptIsRejected();

private:
    QTemporaryDir m_settings;
};

void TestInterruptedWindows::initTestCase()
{
    QVERIFY(m_settings.isValid());
    qvRegUtils::setStoreFolder(m_settings.path());
}

void TestInterruptedWindows::interruptEndsTheWizard_data()
{
    QTest::addColumn<QString>("interruptIn");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QStringList>("windowsSeen");

    const QString welcome = QStringLiteral("frmWiz1");
    const QString summary = QStringLiteral("frmWizFinal");
    const QString chooser = QStringLiteral("frmWiz2");
    QTest::newRow("Ctrl-C on the welcome page") << welcome << SIGINT << QStringList{welcome};
    QTest::newRow("SIGTERM on the summary page") << summary << SIGTERM << QStringList{welcome, summary};
    QTest::newRow("Ctrl-C in the chooser over the summary page")
        << chooser << SIGINT << QStringList{welcome, summary, chooser};
    QTest::newRow("Ctrl-C in a message box over the welcome page")
        << QStringLiteral("message box") << SIGINT << QStringList{welcome, QStringLiteral("message box")};
}

void TestInterruptedWindows::interruptEndsTheWizard()
{
    QFETCH(QString, interruptIn);
    QFETCH(int, signal);
    QFETCH(QStringList, windowsSeen);
    CollectionsFolder folder;
    folder.setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1)});
    folder.write(QStringLiteral("a/thumb/1.png"), pngPicture(Qt::darkCyan)); // the chooser shows it
    const ServerThread server(folder.root());
    InterruptWatcher interrupts;
    rejectDialogsWhenInterrupted(interrupts);
    const std::shared_ptr<Screens> forms = makeQtScreens();
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *forms);
    InterruptingUser user(server.baseUrl(), interruptIn, signal);

    QVERIFY(!vellora.startWizard(11));

    QCOMPARE(user.windowsSeen, windowsSeen);
    QVERIFY(interrupts.isInterrupted());
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(), window->metaObject()->className());
    QVERIFY(!frmWiz1::isLoaded());
    QVERIFY(!frmWizFinal::isLoaded());
    QVERIFY(!frmWiz2::isLoaded());
}

// A dialog that comes up after the interrupt (a chooser still filling when
// it came, a message of the ending run) does not keep the run waiting.
void TestInterruptedWindows::dialogAfterTheInterruptIsRejected()
{
    InterruptWatcher interrupts;
    rejectDialogsWhenInterrupted(interrupts);
    QSignalSpy announced(&interrupts, &InterruptWatcher::interrupted);
    std::raise(SIGINT);
    QTRY_COMPARE(announced.count(), 1);

    QDialog dialog;
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("The run ends."), QMessageBox::Ok);
    QCOMPARE(box.exec(), int(QDialog::Rejected));
}

QTEST_MAIN(TestInterruptedWindows)
#include "tst_interrupted_windows.moc"
