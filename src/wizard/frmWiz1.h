#pragma once

#include "wizard/FormInstance.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

// The welcome page: greets the user, offers the server URLs remembered for
// the host version, and hands the chosen URL on. One process-wide instance,
// created on first use; the wizard course shows it with showModal() and
// reads szURL and bCancel afterwards, which keep their values until the
// instance is unloaded.
class frmWiz1 : public QDialog, public FormInstance<frmWiz1>
{
    Q_OBJECT
public:
    // Refills the page from the settings store with the URLs remembered for
    // iHostVersion (bCancel false) and shows it modally; returns when Next or
    // Cancel has closed it. Next adds to that same list.
    void showModal(qint16 iHostVersion);

    // The URL taken by the last Next, normalised; empty before the first Next.
    QString szURL;
    // True when the page was left with Cancel, the close box or Esc.
    bool bCancel = false;

    QLabel *Picture1;
    QLabel *lblInstructions;
    QComboBox *cbURL;
    QPushButton *cmdDelete;
    QPushButton *cmdAbout;
    QPushButton *cmdNext;
    QPushButton *cmdClose;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The close box and Esc leave the page as Cancel does.
    void reject() override;

private:
    friend class FormInstance<frmWiz1>;
    explicit frmWiz1(QWidget *parent = nullptr);
    void formLoad();
    void formResize();
    void loadURLList();
    bool saveURLList(const QString &url);
    QStringList entries() const;

    // The host version whose list the page shows.
    qint16 m_hostVersion = 0;
    // The list as loadURLList read it: what Next compares the shown list
    // with to tell the user's deletions from other runs' additions.
    QStringList m_loadedURLs;

    void onNextClicked();
    void onDeleteClicked();
};
