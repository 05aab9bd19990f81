#pragma once

#include "wizard/FormInstance.h"

#include <QDialog>
#include <QString>
#include <QtGlobal>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress dialog of the loading step: shown without blocking the
// loader, but modal for the rest of the process while it is up; one
// process-wide instance created on first use. It decides nothing: its Cancel
// button raises bCancel, which the loader reads between two favourites, and
// announces the press (cancelRequested), so that the request under way can
// be abandoned at once.
class dialogWorking : public QDialog, public FormInstance<dialogWorking>
{
    Q_OBJECT
public:
    bool bCancel = false;
    QString szMsg;
    qint32 lNum = 0;

    // Starts a phase of lNum steps and shows the dialog without blocking.
    void setupProgress(const QString &szMsg, qint32 lNum);
    // One step further; processes no events.
    void addOne();

    QLabel *lblInstructions;
    QProgressBar *progressLoad;
    QPushButton *cmdCancel;

signals:
    // Cancel, the close box or Esc: the user asks to stop, now.
    void cancelRequested();

protected:
    // The window's close box and Esc ask to stop, like Cancel, and leave the
    // dialog open until the loader unloads it.
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    friend class FormInstance<dialogWorking>;
    explicit dialogWorking(QWidget *parent = nullptr);
    void onCancelClicked();

    qint32 m_steps = 0;
};
