#pragma once

#include "core/CollectionArray.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// The wizard course reaches its pages only through these interfaces, so it
// runs without a display: the Qt forms, the unattended answers of a
// command-line run and the scripted pages of tests all implement them. Each
// page mirrors its form: it is shown modally by one call and its public
// flags are read afterwards; they keep their values after the page closed.

// The welcome page: asks for the server URL.
class WelcomeScreen
{
public:
    virtual ~WelcomeScreen() = default;
    // Shows the page modally; returns when it has closed. iHostVersion (9,
    // 10 or 11; anything else counts as 9) chooses the list of remembered
    // server URLs that the page offers and adds to.
    virtual void show(qint16 iHostVersion) = 0;
    // The URL taken by the last Next, already normalised (an http:// or
    // https:// scheme in lower case, "http://" put in front of anything else).
    virtual QString szURL() const = 0;
    // True when the page was left with Cancel.
    virtual bool bCancel() const = 0;
    virtual void unload() = 0;
};

// The modeless progress display of the loading step.
class ProgressScreen
{
public:
    virtual ~ProgressScreen() = default;
    // What the display's Cancel does besides setting bCancel (a display
    // calls cancelled() when its user cancels): the course gives an action
    // that abandons the request under way.
    void setCancelAction(std::function<void()> action) { m_cancelAction = std::move(action); }
    // Starts a phase of lNum steps (clears the cancel flag) and shows the
    // display without blocking.
    virtual void setupProgress(const QString &szMsg, qint32 lNum) = 0;
    virtual void addOne() = 0;
    // True once the user asked to stop; the loader reads it between two favourites.
    virtual bool bCancel() const = 0;
    virtual void unload() = 0;

protected:
    // The user asked to stop.
    void cancelled() const
    {
        if (m_cancelAction)
            m_cancelAction();
    }

private:
    std::function<void()> m_cancelAction;
};

// The summary page: title and metadata options, Finish or Cancel, and the
// way into the chooser.
class SummaryScreen
{
public:
    virtual ~SummaryScreen() = default;
    // Fills the page with the caller's text and the collections, shows it
    // modally and returns when it is hidden.
    virtual void setup(const QString &szSummary, CollectionArray &coltemp, qint32 lnumTemp) = 0;
    virtual bool bCancel() const = 0;
    virtual bool titleChecked() const = 0;    // the "Title" check box
    virtual bool metadataChecked() const = 0; // the "Metadata" check box
    virtual void unload() = 0;
};

// The item and metadata chooser, opened directly by the older entry point.
class ChooserScreen
{
public:
    virtual ~ChooserScreen() = default;
    virtual void SetupEx(CollectionArray &tempCol, qint32 lTempNumCols) = 0;
    virtual bool bCancel() const = 0;
    virtual void unload() = 0;
};

// All pages of one kind of wizard.
class Screens
{
public:
    virtual ~Screens() = default;
    virtual WelcomeScreen &welcome() = 0;
    virtual ProgressScreen &progress() = 0;
    virtual SummaryScreen &summary() = 0;
    virtual ChooserScreen &chooser() = 0;
    // Unloads every form in the order welcome, chooser, summary, about box,
    // page chooser, progress display, going on past a form that fails.
    virtual void unloadForms() = 0;
};
