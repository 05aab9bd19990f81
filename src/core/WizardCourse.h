#pragma once

#include "core/CollectionArray.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class Inet;
class Screens;
class WorkingFolder;

// One run of the wizard: the welcome page, the loading of My Favorites, and
// the summary page (or, for the older entry point, the chooser). It holds
// what it loads until the run ends, when the plug-in object takes it over.
//
// While a fetch waits, the event loop runs and the host's handlers may run
// too. So the course owns everything it works on (the collections and, with
// the plug-in object, the pages), and the plug-in object may be deleted in
// the middle: it then abandons the course, which ends at its next check as
// if cancelled and never touches the object again. Only one course exists
// in a process at a time: the forms and the HTTP component are shared.
class WizardCourse
{
public:
    // iHostVersion goes to the welcome page: it chooses the remembered URLs.
    // Every request of the run goes through `inet`, every download into
    // `folder`: the course hands them to the collections and items it makes.
    WizardCourse(std::shared_ptr<Screens> screens, qint16 iHostVersion, Inet &inet, WorkingFolder &folder);
    ~WizardCourse();
    WizardCourse(const WizardCourse &) = delete;
    WizardCourse &operator=(const WizardCourse &) = delete;

    // True while a course exists anywhere in the process.
    static bool runUnderWay();

    // Welcome page, loading, summary page; the forms are unloaded at the end.
    // True when the summary page was finished. Never throws.
    bool runWizard();
    // Welcome page, loading, chooser; the forms stay loaded. True when the
    // chooser was finished. Never throws.
    bool runOldWizard();

    // The plug-in object that started the course is gone.
    void abandon() { m_abandoned = true; }
    bool abandoned() const { return m_abandoned; }

    // What the run leaves for the plug-in object.
    CollectionArray colCollections;
    qint32 lNumCollections = 0;
    std::optional<qint32> iItemCount; // set when the loading completed
    bool titleChecked = true;         // the summary page's check boxes, once finished
    bool metadataChecked = true;

private:
    void welcomeAndLoad();
    // Raises the cancel of a page when the plug-in object has gone.
    void checkNotAbandoned() const;
    void unloadForms();

    // Loading My Favorites.
    bool getFavorites();
    bool parseFavorites(const QString &favorites);
    qint32 addCollection(const QString &alias);

    std::shared_ptr<Screens> m_screens;
    qint16 m_hostVersion;
    Inet &m_inet;
    WorkingFolder &m_folder;
    QString szServerURL;
    bool m_abandoned = false;
};
