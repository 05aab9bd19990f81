#pragma once

#include "core/Screens.h"

#include <QStringList>
#include <QTimer>

#include <functional>

// What a scripted failure throws: an exception of no known kind.
struct ScriptedFailure
{
};

// Pages that answer from a script and record what the course asked of them.
class ScriptedScreens : public Screens
{
public:
    // The script.
    QString url;
    bool cancelWelcome = false;
    bool cancelSummary = false;
    bool cancelChooser = false;
    bool title = true;
    bool metadata = true;
    // Presses Cancel while favourite number n (1-based) is being added: the
    // press is handled by the event loop of that favourite's first request.
    int cancelDuringFavorite = 0;
    // Runs after each step of the favourites phase with the step's number
    // (1-based); a timer it arms fires while the next favourite is awaited.
    std::function<void(int)> onFavoriteAdded;
    // Runs when the summary page or chooser is shown (a chooser's choices).
    std::function<void(CollectionArray &, qint32)> onChoose;
    // The page that fails with an exception of no known kind when it is shown
    // or set up: "welcome", "progress", "summary" or "chooser".
    QString failIn;

    // What happened, in order: "welcome", "setupProgress:<msg>:<n>",
    // "addOne:<value>", "unloadProgress", "summary:<text>:<n>", "chooser:<n>",
    // "unloadForms".
    QStringList events;
    // The host version each showing of the welcome page was given.
    QList<qint16> welcomeHostVersions;

    WelcomeScreen &welcome() override { return m_welcome; }
    ProgressScreen &progress() override { return m_progress; }
    SummaryScreen &summary() override { return m_summary; }
    ChooserScreen &chooser() override { return m_chooser; }
    void unloadForms() override { events << QStringLiteral("unloadForms"); }

private:
    void failIfScripted(const QString &page) const
    {
        if (failIn == page)
            throw ScriptedFailure();
    }

    struct Welcome : WelcomeScreen
    {
        explicit Welcome(ScriptedScreens &s) : s(s) {}
        void show(qint16 iHostVersion) override
        {
            s.welcomeHostVersions << iHostVersion;
            s.events << QStringLiteral("welcome");
            s.failIfScripted(QStringLiteral("welcome"));
        }
        QString szURL() const override { return s.url; }
        bool bCancel() const override { return s.cancelWelcome; }
        void unload() override {}
        ScriptedScreens &s;
    };
    struct Progress : ProgressScreen
    {
        explicit Progress(ScriptedScreens &s) : s(s) {}
        void setupProgress(const QString &msg, qint32 n) override
        {
            s.events << QStringLiteral("setupProgress:") + msg + u':' + QString::number(n);
            s.failIfScripted(QStringLiteral("progress"));
            cancel = false;
            value = 0;
            favoritesPhase = msg.startsWith(QStringLiteral("Loading "));
        }
        void addOne() override
        {
            ++value;
            s.events << QStringLiteral("addOne:") + QString::number(value);
            if (favoritesPhase && s.cancelDuringFavorite > 0 && value == s.cancelDuringFavorite - 1)
                QTimer::singleShot(0, [this] { cancel = true; });
            if (favoritesPhase && s.onFavoriteAdded)
                s.onFavoriteAdded(value);
        }
        bool bCancel() const override { return cancel; }
        void unload() override { s.events << QStringLiteral("unloadProgress"); }
        ScriptedScreens &s;
        bool cancel = false;
        bool favoritesPhase = false;
        int value = 0;
    };
    struct Summary : SummaryScreen
    {
        explicit Summary(ScriptedScreens &s) : s(s) {}
        void setup(const QString &text, CollectionArray &collections, qint32 n) override
        {
            s.events << QStringLiteral("summary:") + text + u':' + QString::number(n);
            s.failIfScripted(QStringLiteral("summary"));
            if (s.onChoose)
                s.onChoose(collections, n);
        }
        bool bCancel() const override { return s.cancelSummary; }
        bool titleChecked() const override { return s.title; }
        bool metadataChecked() const override { return s.metadata; }
        void unload() override {}
        ScriptedScreens &s;
    };
    struct Chooser : ChooserScreen
    {
        explicit Chooser(ScriptedScreens &s) : s(s) {}
        void SetupEx(CollectionArray &collections, qint32 n) override
        {
            s.events << QStringLiteral("chooser:") + QString::number(n);
            s.failIfScripted(QStringLiteral("chooser"));
            if (s.onChoose)
                s.onChoose(collections, n);
        }
        bool bCancel() const override { return s.cancelChooser; }
        void unload() override {}
        ScriptedScreens &s;
    };

    Welcome m_welcome{*this};
    Progress m_progress{*this};
    Summary m_summary{*this};
    Chooser m_chooser{*this};
};
