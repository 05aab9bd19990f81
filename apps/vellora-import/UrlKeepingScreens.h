#pragma once

#include "core/Screens.h"

// Other pages with one addition: the URL the welcome page was left with is
// kept here, because the forms forget it when the wizard unloads them at
// the end and the host still writes it into the manifest.
class UrlKeepingScreens : public Screens
{
public:
    explicit UrlKeepingScreens(Screens &pages) : m_pages(pages), m_welcome(pages) {}

    // The URL of the last welcome page left with Next (or Cancel); empty before.
    QString chosenUrl() const { return m_welcome.kept; }

    WelcomeScreen &welcome() override { return m_welcome; }
    ProgressScreen &progress() override { return m_pages.progress(); }
    SummaryScreen &summary() override { return m_pages.summary(); }
    ChooserScreen &chooser() override { return m_pages.chooser(); }
    void unloadForms() override { m_pages.unloadForms(); }

private:
    class Welcome : public WelcomeScreen
    {
    public:
        explicit Welcome(Screens &pages) : m_pages(pages) {}
        void show(qint16 iHostVersion) override
        {
            WelcomeScreen &page = m_pages.welcome();
            page.show(iHostVersion);
            kept = page.szURL();
        }
        QString szURL() const override { return m_pages.welcome().szURL(); }
        bool bCancel() const override { return m_pages.welcome().bCancel(); }
        void unload() override { m_pages.welcome().unload(); }

        QString kept;

    private:
        Screens &m_pages;
    };

    Screens &m_pages;
    Welcome m_welcome;
};
