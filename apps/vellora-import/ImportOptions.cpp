/*
 * Turns the command line into ImportOptions or into text to print. parseImportOptions declares
 * every option on a QCommandLineParser, answers --help and --version at once, then reads and
 * checks the values one after another, returning a usage message at the first conflict. The output
 * folder is checked up front through outputFolderProblem, and the deck options are checked with
 * DeckBuilder, SlideFrame and SlidePictureStep. Only a ParsedOptions whose options are set lets
 * the run go on.
 */
#include "ImportOptions.h"

#include "DeckBuilder.h"
#include "SlideFrame.h"
#include "SlidePictureStep.h"

#include "core/PluginVersion.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// The exit statuses described here have to stay in step with the ones the program returns.
QString describeProgram()
{
    return QStringLiteral(
        "Runs the Vellora plug-in's import wizard the way a presentation program's macro\n"
        "does, then reads every imported item through the plug-in's accessors and writes\n"
        "the object files and a manifest.json into the output folder.\n"
        "\n"
        "The wizard opens in its windows and messages are message boxes. The welcome page\n"
        "offers the servers remembered in the user's settings, the last one used shown;\n"
        "with --server that server is offered, ready for Next. Where there is no display\n"
        "(neither DISPLAY nor WAYLAND_DISPLAY, and QT_QPA_PLATFORM not naming a platform\n"
        "that needs none, such as offscreen) it says so on standard error and runs as\n"
        "with --unattended.\n"
        "\n"
        "With --sample the bundled sample server is started on 127.0.0.1 and the settings\n"
        "store points at a private folder, so the user's own list of servers is never\n"
        "touched.\n"
        "\n"
        "Exit status: 0 when the import was written, 1 when the wizard did not finish\n"
        "(cancelled, Ctrl-C or SIGTERM however often, server or data errors; nothing is\n"
        "written), 2 for usage errors (the output folder included), 3 when the import was\n"
        "written but some objects could not be downloaded (their \"file\" is null in\n"
        "manifest.json). With --deck: 4 when the import was written but LibreOffice (or\n"
        "its Python-UNO bridge) is not installed, 5 when it was written but the deck (or,\n"
        "with --slide-pictures, its pictures) could not be made.");
}

// Why the output folder cannot be written, found before anything is
// fetched; empty when it can be. The folder is assembled beside it and
// renamed into place at the end, so only a missing or empty folder can take
// it, and a link cannot stand in for one.
QString outputFolderProblem(const QString &outDir)
{
    // Relative paths are taken from the current folder and ".." is resolved, so the checks see the
    // path that will be made; from /home/u, "out/../x" becomes /home/u/x.
    const QFileInfo out(QDir::cleanPath(QDir::current().absoluteFilePath(outDir)));
    // Tested before exists(), which follows the link and is false for a dangling one.
    if (out.isSymLink()) // a dangling one too
        return QStringLiteral("The output folder is a symbolic link: ") + outDir;
    // Hidden and system entries count, so a folder holding only ".keep" is refused; "." and ".."
    // are left out of the count.
    if (out.exists() && !(out.isDir() && QDir(out.filePath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)))
        return QStringLiteral("The output folder exists and is not empty: ") + outDir;
    // The nearest entry above it must be a folder: a file or a dangling link
    // there would fail the run only once everything has been downloaded.
    for (QString above = out.absolutePath();; above = QFileInfo(above).absolutePath()) {
        // Walks up one parent at a time: for /a/b/c where only /a exists, /a/b is looked at first,
        // then /a, which ends the walk as a folder.
        const QFileInfo entry(above);
        // A dangling link is not found by exists() but is by isSymLink(), so it ends the walk and,
        // not being a folder, is reported.
        if (entry.exists() || entry.isSymLink()) {
            if (!entry.isDir())
                return QStringLiteral("The output folder cannot be made: %1 is not a folder").arg(above);
            return {};
        }
        // At the root a path's parent is itself; this stops the walk when nothing above exists,
        // and the folder is then taken as one that can be made.
        if (entry.isRoot() || QFileInfo(above).absolutePath() == above)
            return {};
    }
}

// ./vellora-import-<date>-<time>
QString defaultOutDir()
{
    // Local time down to the second, in the current folder at parse time.
    return QDir::current().filePath(
        QStringLiteral("vellora-import-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

} // namespace

// Used by the usage errors here and by the program when no display can ask for the server.
QString serverAdvice()
{
    return QStringLiteral("pass --server URL, or --sample for the bundled sample server.");
}

// The first argument is taken as the program name, as QCommandLineParser expects. Nothing is
// printed here: help, version and errors come back as text in ParsedOptions.
ParsedOptions parseImportOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(describeProgram());
    // "-server x" is read like "--server x" instead of as the letters -s -e -r and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // A plain option rather than the parser's own help option, so the help text is returned
    // instead of printed with the process ended.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption unattended(
        QStringLiteral("unattended"),
        QStringLiteral("Runs without any window, also where there is a display: the welcome page is answered with --server as if it had been "
                       "typed and Next pressed (\"http://\" is put in front unless the URL begins with it, and "
                       "the URL is remembered in the settings store), the summary page is finished, messages "
                       "are lines \"<title>: <text>\" on standard error, progress is a text bar there, and "
                       "Ctrl-C (or SIGTERM) cancels the import."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Shows the version and exits."));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("The Vellora server's URL, offered on the welcome page and "
                                                   "remembered with the user's servers. Default: the servers "
                                                   "remembered, the last one used shown."),
                                    QStringLiteral("url"));
    const QCommandLineOption sample(
        QStringLiteral("sample"),
        QStringLiteral("Starts the bundled sample server on 127.0.0.1 and imports from it; the server it "
                       "offers is remembered in a private folder (or --settings), never in the user's list."));
    // The default "11" means value() gives 11 when the option is absent; only a whole number is
    // checked here, the version itself is left to the wizard.
    const QCommandLineOption hostVersion(
        QStringLiteral("host-version"),
        QStringLiteral("The presentation program's version handed to the wizard (9, 10 or 11; others are "
                       "refused by the wizard). Default: 11."),
        QStringLiteral("n"), QStringLiteral("11"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("The folder to write; it must not exist or be empty. "
                                                "Default: ./vellora-import-<date>-<time>."),
                                 QStringLiteral("dir"));
    const QCommandLineOption noTitle(QStringLiteral("no-title"),
                                     QStringLiteral("Clears the summary page's \"Title\" check box."));
    const QCommandLineOption noMetadata(QStringLiteral("no-metadata"),
                                        QStringLiteral("Clears the summary page's \"Metadata\" check box."));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Keeps the remembered server URLs in this folder instead "
                                                     "of the user's settings."),
                                      QStringLiteral("dir"));
    const QCommandLineOption renderPages(
        QStringLiteral("render-pages"),
        QStringLiteral("Imports nothing: runs the wizard against --server or --sample without showing a "
                       "window and writes its pages (welcome-page.png, progress-dialog.png, summary-page.png, "
                       "item-chooser.png, metadata-chooser.png, page-chooser.png, about-box.png) into this "
                       "folder. The URL list goes to a private folder unless --settings is given."),
        QStringLiteral("dir"));
    const QCommandLineOption deck(
        QStringLiteral("deck"),
        QStringLiteral("After the import, builds a presentation of it with LibreOffice (headless, on a private "
                       "profile): the displayed items in host order, the displayed pages of a compound object "
                       "each as an item, one picture a slide (see --pictures-per-slide), and a list of their "
                       "sources at the end. The format follows the file's extension: .pptx, .odp or .pdf."),
        QStringLiteral("file"));
    const QCommandLineOption picturesPerSlide(
        QStringLiteral("pictures-per-slide"),
        QStringLiteral("With --deck: 1 picture a slide, 2 side by side or 4 in a grid, each with its caption. "
                       "Default: 1."),
        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption noSources(QStringLiteral("no-sources"),
                                       QStringLiteral("With --deck: no list of the items' sources at the end."));
    // The default comes from SlidePictureStep, so the help text and the parsed default match what
    // the step uses.
    const QCommandLineOption pictureResolution(
        QStringLiteral("picture-resolution"),
        QStringLiteral("With --deck: the resolution of the deck's pictures, in pixels per inch of their place on the "
                       "slide: 96, 150, 220 or 330. Each picture is scaled down to it (never up), turned upright, "
                       "converted to sRGB and stored as JPEG, or as PNG when it has transparency or few colours; "
                       "a JPEG or PNG that needs none of that is embedded as it came. Default: 220."),
        QStringLiteral("ppi"), QString::number(SlidePictureStep::DefaultPixelsPerInch));
    const QCommandLineOption fullResolution(
        QStringLiteral("full-resolution"),
        QStringLiteral("With --deck: embeds every JPEG and PNG as the server sent it; pictures in other formats "
                       "become PNG files of every pixel."));
    const QCommandLineOption slidePictures(
        QStringLiteral("slide-pictures"),
        QStringLiteral("Makes the deck's pictures as --deck does (slide-pictures/ in the output folder, named in "
                       "manifest.json), without building a deck: for a host that makes the slides itself."));
    const QCommandLineOption slideSize(
        QStringLiteral("slide-size"),
        QStringLiteral("With --deck or --slide-pictures: the size of the slides the pictures are made for, in "
                       "1/100 mm, as WIDTHxHEIGHT. Default: that of a new deck, 28000x15750."),
        QStringLiteral("size"));
    const QCommandLineOption sequential(
        QStringLiteral("sequential"),
        QStringLiteral("Makes every request only when the wizard or the import asks for it, one after the "
                       "other. By default the answers the wizard will ask for next are fetched ahead, a few "
                       "at a time, which hides the network's round trips; what the import shows and writes "
                       "is the same either way."));
    const QCommandLineOption noClosingMessage(
        QStringLiteral("no-closing-message"),
        QStringLiteral("In windows, ends a written import without the box that says what was imported where "
                       "(for a host that shows the result itself); failures are still shown."));
    // The help lists the options in this order.
    parser.addOptions({help, version, unattended, server, sample, hostVersion, out, noTitle, noMetadata, settings,
                       renderPages, deck, picturesPerSlide, noSources, pictureResolution, fullResolution, slidePictures,
                       slideSize, sequential, noClosingMessage});

    ParsedOptions result;
    // Marks the result as a usage error, appends the hint and returns a copy, so each check can
    // return it at once with options left empty.
    const auto usageError = [&](const QString &message) {
        result.usageError = true;
        result.output = message + u'\n' + QStringLiteral("Try 'vellora-import --help' for more information.\n");
        return result;
    };

    // parse() rather than process(): an unknown option or a missing value comes back as
    // errorText() instead of ending the process.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Help and version are answered before any value is checked, so "--help --sample --server x"
    // still prints the help.
    if (parser.isSet(help)) {
        // Parsed before any application object exists, the parser cannot
        // know the program's name.
        result.output = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("vellora-import"));
        return result;
    }
    if (parser.isSet(version)) {
        result.output = QStringLiteral("vellora-import ") + QString::fromLatin1(PluginVersion::Text);
        return result;
    }
    // The program takes options only; a stray word such as "out" without "--" is refused.
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unexpected argument: ") + parser.positionalArguments().constFirst());

    ImportOptions options;
    options.server = parser.value(server);
    // "--server=" sets the option with an empty value, which is refused rather than read as no
    // server.
    if (parser.isSet(server) && options.server.isEmpty())
        return usageError(QStringLiteral("--server needs a URL."));
    options.sample = parser.isSet(sample);
    if (options.sample && parser.isSet(server))
        return usageError(QStringLiteral("--sample serves the bundled sample data itself; it cannot take --server."));
    bool ok = false;
    // "10.5" or "eleven" fail toInt and are refused; "12" passes here and is left to the wizard.
    options.hostVersion = parser.value(hostVersion).toInt(&ok);
    if (!ok)
        return usageError(QStringLiteral("--host-version needs a whole number."));
    // An explicit "--out=" stays empty and is refused; without --out the dated folder is used.
    options.outDir = parser.isSet(out) ? parser.value(out) : defaultOutDir();
    if (options.outDir.isEmpty())
        return usageError(QStringLiteral("--out needs a folder."));
    // Checked before anything is fetched, so a bad folder fails at once rather than after the
    // download.
    if (const QString problem = outputFolderProblem(options.outDir); !problem.isEmpty())
        return usageError(problem);
    options.title = !parser.isSet(noTitle);
    options.metadata = !parser.isSet(noMetadata);
    options.settingsDir = parser.value(settings);
    if (parser.isSet(settings) && options.settingsDir.isEmpty())
        return usageError(QStringLiteral("--settings needs a folder."));
    options.unattended = parser.isSet(unattended);
    options.renderPagesDir = parser.value(renderPages);
    if (parser.isSet(renderPages) && options.renderPagesDir.isEmpty())
        return usageError(QStringLiteral("--render-pages needs a folder."));
    // Rendering shows the pages, and unattended runs have no window, so the two exclude each
    // other.
    if (options.unattended && parser.isSet(renderPages))
        return usageError(QStringLiteral("--render-pages shows the pages; it cannot be --unattended."));
    // Without a window nobody could type a server on the welcome page.
    if (options.unattended && !options.hasServer())
        return usageError(QStringLiteral("--unattended needs a server: ") + serverAdvice());
    // Rendering runs the wizard against a server without any page that could ask for one.
    if (parser.isSet(renderPages) && !options.hasServer())
        return usageError(QStringLiteral("--render-pages needs a server: ") + serverAdvice());
    options.deckFile = parser.value(deck);
    // Only the extension is looked at, case-insensitively, so "talk.PPTX" passes; an empty value
    // after a set --deck is refused here too.
    if (parser.isSet(deck) && !DeckBuilder::isDeckFormat(options.deckFile))
        return usageError(QStringLiteral("--deck needs a file ending in .pptx, .odp or .pdf: ") + options.deckFile);
    if (parser.isSet(deck) && parser.isSet(renderPages))
        return usageError(QStringLiteral("--render-pages imports nothing; it cannot build a --deck."));
    // Checked before the picture options, since --no-sources shapes only the deck and
    // --slide-pictures alone does not allow it.
    if (parser.isSet(noSources) && !parser.isSet(deck))
        return usageError(QStringLiteral("--no-sources shapes the deck; it needs --deck."));
    options.slidePictures = parser.isSet(slidePictures);
    if (options.slidePictures && parser.isSet(renderPages))
        return usageError(QStringLiteral("--render-pages imports nothing; it cannot make --slide-pictures."));
    // The four options share one rule; names().constFirst() gives the long name for the message,
    // such as "--slide-size shapes the deck".
    for (const QCommandLineOption *pictureOption : {&picturesPerSlide, &pictureResolution, &fullResolution, &slideSize}) {
        if (parser.isSet(*pictureOption) && !parser.isSet(deck) && !options.slidePictures)
            return usageError(QStringLiteral("--%1 shapes the deck; it needs --deck (or --slide-pictures).")
                                  .arg(pictureOption->names().constFirst()));
    }
    // Read even when the option is absent, so the default "1" is parsed and passes; "3" fails
    // SlideFrame's check.
    options.picturesPerSlide = parser.value(picturesPerSlide).toInt(&ok);
    if (!ok || !SlideFrame::isPicturesPerSlide(options.picturesPerSlide))
        return usageError(QStringLiteral("--pictures-per-slide takes 1, 2 or 4: ") + parser.value(picturesPerSlide));
    options.sources = !parser.isSet(noSources);
    if (parser.isSet(pictureResolution) && parser.isSet(fullResolution))
        return usageError(QStringLiteral("--full-resolution keeps the pictures as they are; it cannot take --picture-resolution."));
    // Without --picture-resolution the default parses and passes, and --full-resolution then
    // replaces it below.
    options.pixelsPerInch = parser.value(pictureResolution).toInt(&ok);
    if (!ok || !SlidePictureStep::isPixelsPerInch(options.pixelsPerInch))
        return usageError(QStringLiteral("--picture-resolution takes 96, 150, 220 or 330: ") + parser.value(pictureResolution));
    // Zero stands for full resolution in ImportOptions; the conflict with --picture-resolution was
    // refused just above.
    if (parser.isSet(fullResolution))
        options.pixelsPerInch = 0;
    if (parser.isSet(slideSize)) {
        // Split on a lowercase 'x' only: "28000X15750" gives one part and is refused,
        // "28000x15750" gives 28000 and 15750.
        const QStringList sides = parser.value(slideSize).split(u'x');
        bool wide = false;
        bool high = false;
        // Anything but two parts leaves wide and high false, so the check below refuses it;
        // without --slide-size slideSize stays invalid.
        options.slideSize = sides.size() == 2 ? QSize(sides.at(0).toInt(&wide), sides.at(1).toInt(&high)) : QSize();
        // From a business card (5 cm) to a poster (5 m).
        constexpr int smallest = 5000;
        constexpr int largest = 500000;
        // Both sides must lie from 5000 to 500000 inclusive; "4000x15750" is refused for its
        // width.
        if (!wide || !high || options.slideSize.width() < smallest || options.slideSize.height() < smallest
            || options.slideSize.width() > largest || options.slideSize.height() > largest)
            return usageError(QStringLiteral("--slide-size takes WIDTHxHEIGHT in 1/100 mm, each from %1 to %2: ")
                                  .arg(smallest)
                                  .arg(largest)
                              + parser.value(slideSize));
    }

    // These two have no conflicts to check, so they are read last and the finished options are
    // handed back.
    options.sequential = parser.isSet(sequential);
    options.closingMessage = !parser.isSet(noClosingMessage);

    result.options = options;
    return result;
}
