// vellora-import --deck where LibreOffice cannot be had: the import is
// written and the program says why there is no deck, with its own exit
// status; and a deck format it cannot write is a usage error found before
// any request. (tests/deck builds real decks.)

#include "CollectionsFolder.h"
#include "ImportProcess.h"
#include "ServerThread.h"

#include "SampleServer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Each test slot runs with a fresh temporary work folder and a fresh collections folder, because
// init builds both before every test and cleanup drops them afterwards.
class TestImportDeck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missingOfficeLeavesTheImportAndSaysWhy_data();
    void missingOfficeLeavesTheImportAndSaysWhy();
    void deckRefusedBeforeAnyRequest_data();
    void deckRefusedBeforeAnyRequest();

private:
    // Builds the command line every run shares: unattended mode, the server's base URL, a settings
    // folder inside the work folder, and the output folder. Tests append their own options to this
    // list.
    QStringList arguments(const ServerThread &server, const QString &out) const
    {
        return {QStringLiteral("--unattended"), QStringLiteral("--server"), server.baseUrl(), QStringLiteral("--settings"),
                m_work->filePath(QStringLiteral("settings")), QStringLiteral("--out"), out};
    }

    // Holds the settings, the output folder and any program a test writes. All of it goes when
    // cleanup resets the pointer.
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<CollectionsFolder> m_folder;
};

void TestImportDeck::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    m_folder = std::make_unique<CollectionsFolder>();
    // With two favourites the import has two items. That is why the first test expects "Imported 2
    // items (2 files)" and the objects Alpha_1.jpg and Beta_2.jpg.
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1), CollectionsFolder::line(QStringLiteral("b"), 2)});
}

void TestImportDeck::cleanup()
{
    // The collections folder is dropped before the work folder, the reverse of the order in which
    // init made them.
    m_folder.reset();
    m_work.reset();
}

void TestImportDeck::missingOfficeLeavesTheImportAndSaysWhy_data()
{
    QTest::addColumn<QString>("variable"); // names a program in the work folder
    QTest::addColumn<QByteArray>("script"); // that program; empty: it is not there
    QTest::addColumn<QString>("message");  // %1, if any: that program

    // An empty script means nothing is written at the program path, so the variable names a file
    // that does not exist.
    QTest::newRow("no soffice") << QStringLiteral("VELLORA_SOFFICE") << QByteArray()
                                << QStringLiteral("LibreOffice is not installed: no soffice program at %1.");
    QTest::newRow("no python3")
        << QStringLiteral("VELLORA_PYTHON") << QByteArray()
        << QStringLiteral("LibreOffice's Python-UNO bridge is not installed: there is no %1 "
                          "(install libreoffice-impress and python3-uno).");
    // Without its site folders Python has no uno module, as where python3-uno is missing.
    QTest::newRow("no python3-uno")
        << QStringLiteral("VELLORA_PYTHON") << QByteArray("#!/bin/sh\nexec /usr/bin/python3 -S \"$@\"\n")
        << QStringLiteral("LibreOffice's Python-UNO bridge (python3-uno) is not installed.");
}

void TestImportDeck::missingOfficeLeavesTheImportAndSaysWhy()
{
    QFETCH(QString, variable);
    QFETCH(QByteArray, script);
    QFETCH(QString, message);
    const ServerThread server(m_folder->root());
    const QString out = m_work->filePath(QStringLiteral("out"));
    // The deck is asked for inside the output folder. The later entryList check, which finds only
    // manifest.json, therefore proves that no deck was left there.
    const QString deck = out + QStringLiteral("/deck.pptx");
    const QString program = m_work->filePath(QStringLiteral("program"));
    // A program is written only for rows that carry a script. It is made owner-executable so the
    // import can start it.
    if (!script.isEmpty()) {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(script) == script.size());
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    ImportProcess run(m_work->path());
    // The environment is copied, changed and set back before run. Only then does the started
    // import see the variable pointing at the program.
    QProcessEnvironment env = run.process().processEnvironment();
    env.insert(variable, program);
    run.process().setProcessEnvironment(env);
    QVERIFY(run.run(arguments(server, out) << QStringLiteral("--deck") << deck));

    // The test expects exit status 4 whenever the import is written but the deck is not.
    QCOMPARE(run.exitCode(), 4);
    // Only messages containing %1 are filled in. The "no python3-uno" message has no placeholder
    // and is compared as it stands.
    if (message.contains(QStringLiteral("%1")))
        message = message.arg(program);
    // Stdout still reports the whole import, showing that the missing office did not stop it.
    QCOMPARE(run.out(), QStringLiteral("Imported 2 items (2 files) from %1 into %2.\n").arg(server.baseUrl(), out));
    // The check uses endsWith because other lines may come before the final explanation on stderr.
    // The full stderr text is printed if the check fails.
    QVERIFY2(run.err().endsWith(QStringLiteral("vellora-import: no deck was written: ") + message + u'\n'),
             qPrintable(run.err()));
    // The output folder holds only the manifest, so no partial deck file was left behind.
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("manifest.json")});
    QCOMPARE(QDir(out + QStringLiteral("/objects")).entryList(QDir::Files),
             (QStringList{QStringLiteral("Alpha_1.jpg"), QStringLiteral("Beta_2.jpg")}));
}

void TestImportDeck::deckRefusedBeforeAnyRequest_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");

    QTest::newRow("other format") << QStringList{QStringLiteral("--deck"), QStringLiteral("slides.ppt")}
                                  << QStringLiteral("--deck needs a file ending in .pptx, .odp or .pdf: slides.ppt");
    QTest::newRow("no extension") << QStringList{QStringLiteral("--deck"), QStringLiteral("slides")}
                                  << QStringLiteral("--deck needs a file ending in .pptx, .odp or .pdf: slides");
    QTest::newRow("with render-pages")
        << QStringList{QStringLiteral("--deck"), QStringLiteral("slides.pdf"), QStringLiteral("--render-pages"),
                       QStringLiteral("pages")}
        << QStringLiteral("--render-pages imports nothing; it cannot build a --deck.");
    QTest::newRow("three pictures a slide")
        << QStringList{QStringLiteral("--deck"), QStringLiteral("slides.pdf"), QStringLiteral("--pictures-per-slide"),
                       QStringLiteral("3")}
        << QStringLiteral("--pictures-per-slide takes 1, 2 or 4: 3");
    QTest::newRow("pictures a slide not a number")
        << QStringList{QStringLiteral("--deck"), QStringLiteral("slides.pdf"), QStringLiteral("--pictures-per-slide"),
                       QStringLiteral("two")}
        << QStringLiteral("--pictures-per-slide takes 1, 2 or 4: two");
    QTest::newRow("pictures a slide without a deck")
        << QStringList{QStringLiteral("--pictures-per-slide"), QStringLiteral("2")}
        << QStringLiteral("--pictures-per-slide shapes the deck; it needs --deck (or --slide-pictures).");
    QTest::newRow("a resolution without a deck")
        << QStringList{QStringLiteral("--picture-resolution"), QStringLiteral("150")}
        << QStringLiteral("--picture-resolution shapes the deck; it needs --deck (or --slide-pictures).");
    QTest::newRow("a resolution of none offered")
        << QStringList{QStringLiteral("--deck"), QStringLiteral("slides.pdf"), QStringLiteral("--picture-resolution"),
                       QStringLiteral("300")}
        << QStringLiteral("--picture-resolution takes 96, 150, 220 or 330: 300");
    // This row asks for slides with --slide-pictures instead of --deck. It checks that the clash
    // between --full-resolution and --picture-resolution is reported either way.
    QTest::newRow("a resolution and full resolution")
        << QStringList{QStringLiteral("--slide-pictures"), QStringLiteral("--picture-resolution"), QStringLiteral("96"),
                       QStringLiteral("--full-resolution")}
        << QStringLiteral("--full-resolution keeps the pictures as they are; it cannot take --picture-resolution.");
    // "28000" has no "x", so it fails the WIDTHxHEIGHT form. The next row has the form right but
    // both sizes are below 5000.
    QTest::newRow("a slide size that is no size")
        << QStringList{QStringLiteral("--slide-pictures"), QStringLiteral("--slide-size"), QStringLiteral("28000")}
        << QStringLiteral("--slide-size takes WIDTHxHEIGHT in 1/100 mm, each from 5000 to 500000: 28000");
    QTest::newRow("a slide size of a stamp")
        << QStringList{QStringLiteral("--deck"), QStringLiteral("slides.pdf"), QStringLiteral("--slide-size"),
                       QStringLiteral("2000x1500")}
        << QStringLiteral("--slide-size takes WIDTHxHEIGHT in 1/100 mm, each from 5000 to 500000: 2000x1500");
    QTest::newRow("no sources without a deck")
        << QStringList{QStringLiteral("--no-sources")} << QStringLiteral("--no-sources shapes the deck; it needs --deck.");
}

void TestImportDeck::deckRefusedBeforeAnyRequest()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    ServerThread server(m_folder->root());
    const QString out = m_work->filePath(QStringLiteral("out"));

    ImportProcess run(m_work->path());
    QStringList all = arguments(server, out) + options;
    // Rows that pass --render-pages run without --unattended; every other row keeps the shared
    // command line unchanged.
    if (options.contains(QStringLiteral("--render-pages")))
        all.removeAll(QStringLiteral("--unattended"));
    QVERIFY(run.run(all));

    // Exit status 2 is the one the help text gives for usage errors.
    QCOMPARE(run.exitCode(), 2);
    // Stderr must be exactly the message plus the help hint, so nothing else may be printed before
    // or after.
    QCOMPARE(run.err(), message + QStringLiteral("\nTry 'vellora-import --help' for more information.\n"));
    // An empty request log shows the options were rejected before any request reached the server.
    QCOMPARE(server.server().requestLog(), QStringList());
    // The output folder is never created when the options are refused.
    QVERIFY(!QFileInfo::exists(out));
}

QTEST_MAIN(TestImportDeck)
#include "tst_import_deck.moc"
