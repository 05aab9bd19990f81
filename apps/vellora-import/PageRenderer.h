#pragma once

#include <QString>
#include <QStringList>

class Vellora;

// Renders the wizard's pages into PNG files for the documentation, without
// a window on screen (the caller runs the offscreen platform): the wizard
// runs against a server, each page is grabbed as it comes up and then left
// (Next on the welcome page; on the summary page Advanced, where both tabs of
// the chooser and the pages of the first compound object are grabbed before
// Cancel; then Cancel), and the about box is grabbed on its own. Messages must not open boxes meanwhile: nobody is
// there to close them.
class PageRenderer
{
public:
    // The files written into the folder, in the order the pages come.
    static QStringList fileNames();

    explicit PageRenderer(QString folder);

    // Runs the wizard on `vellora` (its pages the Qt forms) and grabs the
    // pages; the names of the files that could not be written, empty when
    // every page was written.
    QStringList render(Vellora &vellora, qint32 hostVersion);

private:
    QString m_folder;
};
