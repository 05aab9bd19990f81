// The Qt screens: the order in which the forms are unloaded, and a run whose
// pages were never given.

#include "core/Vellora.h"
#include "RecordingPrompt.h"
#include "wizard/QtScreens.h"
#include "wizard/dialogWorking.h"
#include "wizard/frmAbout.h"

#include <QtTest>

#include <stdexcept>

namespace {

// The forms in the order they were unloaded; unloading the one named
// `failing` throws after it was recorded.
struct UnloadLog
{
    QStringList unloaded;
    QString failing;

    void unload(const QString &form)
    {
        unloaded << form;
        if (form == failing)
            throw std::runtime_error("cannot unload");
    }
};

class Welcome : public WelcomeScreen
{
public:
    explicit Welcome(UnloadLog &log) : m_log(log) {}
    void show() override {}
    QString szURL() const override { return {}; }
    bool bCancel() const override { return true; }
    void unload() override { m_log.unload(QStringLiteral("frmWiz1")); }

private:
    UnloadLog &m_log;
};

class Summary : public SummaryScreen
{
public:
    explicit Summary(UnloadLog &log) : m_log(log) {}
    void setup(const QString &, CollectionArray &, qint32) override {}
    bool bCancel() const override { return true; }
    bool titleChecked() const override { return true; }
    bool metadataChecked() const override { return true; }
    void unload() override { m_log.unload(QStringLiteral("frmWizFinal")); }

private:
    UnloadLog &m_log;
};

class Chooser : public ChooserScreen
{
public:
    explicit Chooser(UnloadLog &log) : m_log(log) {}
    void SetupEx(CollectionArray &, qint32) override {}
    bool bCancel() const override { return true; }
    void unload() override { m_log.unload(QStringLiteral("frmWiz2")); }

private:
    UnloadLog &m_log;
};

} // namespace

class TestQtScreens : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void unloadFormsGoesOnPastAFailingForm_data();
    void unloadFormsGoesOnPastAFailingForm();
    void runWithoutPagesEndsQuietly();
};

void TestQtScreens::cleanup()
{
    frmAbout::unloadInstance();
    dialogWorking::unloadInstance();
}

void TestQtScreens::unloadFormsGoesOnPastAFailingForm_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("none fails") << QString();
    QTest::newRow("welcome page fails") << QStringLiteral("frmWiz1");
    QTest::newRow("chooser fails") << QStringLiteral("frmWiz2");
    QTest::newRow("summary page fails") << QStringLiteral("frmWizFinal");
}

void TestQtScreens::unloadFormsGoesOnPastAFailingForm()
{
    QFETCH(QString, failing);
    UnloadLog log;
    log.failing = failing;
    Welcome welcome(log);
    Summary summary(log);
    Chooser chooser(log);
    QtScreens screens(&welcome, &summary, &chooser);
    connect(&frmAbout::instance(), &QObject::destroyed, this, [&log] { log.unloaded << QStringLiteral("frmAbout"); });
    dialogWorking::instance().setupProgress(QStringLiteral("Loading 1 from My Favorites.  "), 1);
    connect(&dialogWorking::instance(), &QObject::destroyed, this,
            [&log] { log.unloaded << QStringLiteral("dialogWorking"); });

    screens.unloadForms();

    QCOMPARE(log.unloaded, QStringList({QStringLiteral("frmWiz1"), QStringLiteral("frmWiz2"), QStringLiteral("frmWizFinal"),
                                        QStringLiteral("frmAbout"), QStringLiteral("dialogWorking")}));
    QVERIFY(!frmAbout::isLoaded());
    QVERIFY(!dialogWorking::isLoaded());
}

void TestQtScreens::runWithoutPagesEndsQuietly()
{
    RecordingPrompt prompt;
    ScopedPrompt installed(prompt);
    Vellora vellora; // the Qt screens, without the pages that come from their builder

    QVERIFY(!vellora.startWizard(11));

    QCOMPARE(prompt.messages().size(), 0);
    QCOMPARE(vellora.returnNumItems(), 0);
    QVERIFY(!dialogWorking::isLoaded());
}

QTEST_MAIN(TestQtScreens)
#include "tst_QtScreens.moc"
