#pragma once

#include "wizard/FormInstance.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The about box: the plug-in's title, version and description. One
// process-wide instance, created on first use; shown modally by the welcome
// page's About button.
class frmAbout : public QDialog, public FormInstance<frmAbout>
{
    Q_OBJECT
public:
    // Shows the box modally and unloads it once OK has closed it.
    static void showModal();

    QLabel *picIcon;
    QPushButton *cmdOK;
    QFrame *Line1;
    QLabel *lblDescription;
    QLabel *lblTitle;
    QLabel *lblVersion;
    QLabel *lblDisclaimer;

private:
    friend class FormInstance<frmAbout>;
    explicit frmAbout(QWidget *parent = nullptr);
    void formLoad();
};
