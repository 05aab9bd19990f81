#include "UnattendedScreens.h"

#include "core/ServerUrlList.h"
#include "platform/ErrorRaising.h"

class UnattendedScreens::Welcome : public WelcomeScreen
{
public:
    explicit Welcome(UnattendedScreens &owner) : m_owner(owner) {}

    void show(qint16 iHostVersion) override
    {
        m_cancel = false;
        if (m_owner.interrupted()) {
            m_cancel = true;
            return;
        }
        // What Next does with the typed text: normalise it, remember it in the
        // list of this host version, and close the page only when that worked.
        // No list is shown and nothing deleted: the URL is added to the list
        // as it is stored now.
        m_url = ServerUrlList::normalize(m_owner.m_answers.serverUrl);
        if (!ServerUrlList::update(iHostVersion, {}, {}, m_url)) {
            // The page would stay open; nobody is there to press Next again.
            m_owner.m_progress.endLine();
            std::fputs("The server URL could not be remembered in the settings store.\n", m_owner.m_stream);
            std::fflush(m_owner.m_stream);
            m_cancel = true;
        }
    }
    QString szURL() const override { return m_url; }
    bool bCancel() const override { return m_cancel; }
    void unload() override {}

private:
    UnattendedScreens &m_owner;
    QString m_url;
    bool m_cancel = false;
};

class UnattendedScreens::Summary : public SummaryScreen
{
public:
    explicit Summary(UnattendedScreens &owner) : m_owner(owner) {}

    // Like the page, whose summary begins with the server of the first
    // collection, it fails when there is none.
    void setup(const QString &, CollectionArray &coltemp, qint32) override
    {
        if (coltemp.empty() || !coltemp.front())
            raiseObjectNotSet();
        m_cancel = m_owner.interrupted();
    }
    bool bCancel() const override { return m_cancel; }
    bool titleChecked() const override { return m_owner.m_answers.title; }
    bool metadataChecked() const override { return m_owner.m_answers.metadata; }
    void unload() override {}

private:
    UnattendedScreens &m_owner;
    bool m_cancel = false;
};

class UnattendedScreens::Chooser : public ChooserScreen
{
public:
    explicit Chooser(UnattendedScreens &owner) : m_owner(owner) {}

    // The default selection is taken as it stands.
    void SetupEx(CollectionArray &, qint32) override { m_cancel = m_owner.interrupted(); }
    bool bCancel() const override { return m_cancel; }
    void unload() override {}

private:
    UnattendedScreens &m_owner;
    bool m_cancel = false;
};

class UnattendedScreens::LinePrompt : public Prompt
{
public:
    LinePrompt(TextProgressBar &bar, FILE *stream) : m_bar(bar), m_console(stream) {}

    Answer show(const QString &text, const QString &title, Buttons buttons, Icon icon) override
    {
        m_bar.endLine();
        return m_console.show(text, title, buttons, icon);
    }

private:
    TextProgressBar &m_bar;
    ConsolePrompt m_console;
};

UnattendedScreens::UnattendedScreens(UnattendedAnswers answers, FILE *stream, std::function<bool()> interrupted)
    : m_answers(std::move(answers))
    , m_stream(stream)
    , m_progress(stream, std::move(interrupted))
    , m_welcome(std::make_unique<Welcome>(*this))
    , m_summary(std::make_unique<Summary>(*this))
    , m_chooser(std::make_unique<Chooser>(*this))
    , m_prompt(std::make_unique<LinePrompt>(m_progress, stream))
{
}

UnattendedScreens::~UnattendedScreens() = default;

bool UnattendedScreens::interrupted() const
{
    return m_progress.bCancel();
}

WelcomeScreen &UnattendedScreens::welcome()
{
    return *m_welcome;
}

ProgressScreen &UnattendedScreens::progress()
{
    return m_progress;
}

SummaryScreen &UnattendedScreens::summary()
{
    return *m_summary;
}

ChooserScreen &UnattendedScreens::chooser()
{
    return *m_chooser;
}

void UnattendedScreens::unloadForms()
{
    m_progress.unload();
}

Prompt &UnattendedScreens::prompt()
{
    return *m_prompt;
}
