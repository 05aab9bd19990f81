// vellora-import as it is, in its windows, with a user at the keyboard who
// answers every page as it comes up: the welcome page first reports what it
// offers, as a line on standard output
//
//   offered: <the URL in the box> [<entry> | <entry> ...]
//
// then gets the URL that VELLORA_TYPE_URL names typed in (when set) and Next;
// the summary page gets Finish; a message box is reported as
// "message: <title>: <text>" and closed with OK. It runs on any platform,
// offscreen included, so a test can run the real program twice in a row and
// see what the second run offers.

#include "ImportProgram.h"

#include "wizard/frmWiz1.h"
#include "wizard/frmWizFinal.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

void report(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

QString offeredBy(const frmWiz1 &welcome)
{
    QStringList entries;
    for (int i = 0; i < welcome.cbURL->count(); ++i)
        entries << welcome.cbURL->itemText(i);
    return QStringLiteral("offered: %1 [%2]").arg(welcome.cbURL->currentText(), entries.join(QStringLiteral(" | ")));
}

// Answers the modal window on top, once per window shown.
void answer(QPointer<QWidget> &lastAnswered)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == lastAnswered)
        return;
    if (auto *welcome = qobject_cast<frmWiz1 *>(modal)) {
        lastAnswered = modal;
        report(offeredBy(*welcome));
        if (qEnvironmentVariableIsSet("VELLORA_TYPE_URL"))
            welcome->cbURL->setEditText(qEnvironmentVariable("VELLORA_TYPE_URL"));
        welcome->cmdNext->click();
    } else if (auto *summary = qobject_cast<frmWizFinal *>(modal)) {
        lastAnswered = modal;
        summary->cmdFinish->click();
    } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        lastAnswered = modal;
        report(QStringLiteral("message: %1: %2").arg(box->windowTitle(), box->text()));
        box->accept();
    }
}

void startUser()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return; // unattended: there are no windows to answer
    auto *timer = new QTimer(QCoreApplication::instance());
    auto *lastAnswered = new QPointer<QWidget>;
    QObject::connect(timer, &QTimer::timeout, timer, [lastAnswered] { answer(*lastAnswered); });
    QObject::connect(timer, &QObject::destroyed, [lastAnswered] { delete lastAnswered; });
    timer->start(1);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startUser)

int main(int argc, char *argv[])
{
    return runImportProgram(argc, argv);
}
