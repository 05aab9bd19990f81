#include "ImportProgram.h"

#include "DeckBuilder.h"
#include "DisplayCheck.h"
#include "ImportOptions.h"
#include "ImportServer.h"
#include "ImportWriter.h"
#include "PageRenderer.h"
#include "SlidePictureProgress.h"
#include "SlidePictureStep.h"

#include "InterruptWatcher.h"
#include "InterruptedWindows.h"
#include "UnattendedScreens.h"
#include "UrlKeepingScreens.h"

#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "platform/ConsolePrompt.h"
#include "platform/http/Inet.h"
#include "platform/http/Prefetcher.h"
#include "platform/Prompt.h"
#include "platform/WorkingFolder.h"
#include "wizard/QtScreens.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScopeGuard>

#include <cstdio>
#include <memory>

namespace {

constexpr int kExitFinished = 0;
constexpr int kExitNotFinished = 1;
constexpr int kExitUsage = 2;
constexpr int kExitPartial = 3; // written, but some objects could not be downloaded
constexpr int kExitNoOffice = 4; // written, but --deck found no LibreOffice (or no Python-UNO bridge)
constexpr int kExitNoDeck = 5;   // written, but the deck (or its pictures) could not be made

const QString kProgramName = QStringLiteral("vellora-import");

void printLine(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    if (!text.endsWith(u'\n'))
        std::fputc('\n', stream);
    std::fflush(stream);
}

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The program's own messages: a line on standard error, or a message box
// when the wizard runs in its windows. After Ctrl-C or SIGTERM the windows
// are closing, so the lines go to standard error, where the interrupt came
// from, and the closing box is left out.
class Messages
{
public:
    Messages(bool windowed, const InterruptWatcher &interrupts) : m_windowed(windowed), m_interrupts(interrupts) {}

    void failure(const QString &text) const
    {
        if (inBoxes())
            Prompt::current().show(text, kProgramName, Prompt::Buttons::Ok, Prompt::Icon::Exclamation);
        else
            printLine(stderr, kProgramName + QStringLiteral(": ") + text);
    }

    void information(const QString &text) const
    {
        if (inBoxes())
            Prompt::current().show(text, kProgramName, Prompt::Buttons::Ok, Prompt::Icon::None);
    }

private:
    bool inBoxes() const { return m_windowed && !m_interrupts.isInterrupted(); }

    bool m_windowed;
    const InterruptWatcher &m_interrupts;
};

int renderPages(ImportOptions options)
{
    ConsolePrompt console; // nobody could close a message box
    ScopedPrompt prompt(console);
    ImportServer server;
    if (const auto failure = server.start(options, true)) {
        printLine(stderr, kProgramName + QStringLiteral(": ") + failure->message);
        return failure->usage ? kExitUsage : kExitNotFinished;
    }
    ImportServer::offer(options.hostVersion, options.server);

    const std::shared_ptr<Screens> pages = makeQtScreens();
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *pages);
    const QStringList missing = PageRenderer(options.renderPagesDir).render(vellora, options.hostVersion);
    if (!missing.isEmpty()) {
        printLine(stderr, kProgramName + QStringLiteral(": these pages could not be rendered into ")
                      + options.renderPagesDir + QStringLiteral(": ") + missing.join(QStringLiteral(", ")));
        return kExitNotFinished;
    }
    printLine(stdout, QStringLiteral("Rendered %1 pages into %2.").arg(PageRenderer::fileNames().size()).arg(options.renderPagesDir));
    return kExitFinished;
}

// The deck's pictures of the written import, their progress shown while
// they are made and gone when this returns, before any message about them.
SlidePictureStep::Outcome makeSlidePictures(const ImportOptions &options, bool windowed, const InterruptWatcher &interrupts)
{
    SlidePictureProgress progress(windowed, stderr);
    SlidePictureStep pictures;
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &pictures, &SlidePictureStep::cancel);
    QObject::connect(&progress, &SlidePictureProgress::cancelled, &pictures, &SlidePictureStep::cancel);
    if (interrupts.isInterrupted())
        pictures.cancel();
    return pictures.run(options.outDir, {options.picturesPerSlide, options.pixelsPerInch, options.slideSize},
                        [&progress](int done, int total) { progress.show(done, total); });
}

int import(ImportOptions options, bool windowed)
{
    // Ctrl-C and SIGTERM, the first or a repeated one, stop the run the same
    // way. The watcher outlives everything the run makes, and once it has
    // gone an interrupt finds nothing left to stop.
    InterruptWatcher interrupts(InterruptWatcher::Afterwards::Ignore);
    // The working folder goes while the watcher is still there: an
    // interrupt while the program ends must not leave it behind.
    const auto removeWorkingFolder = qScopeGuard([] { WorkingFolder::removeProcessFolders(); });
    const Messages messages(windowed, interrupts);
    const auto interrupted = [&interrupts] { return interrupts.isInterrupted(); };
    if (windowed)
        rejectDialogsWhenInterrupted(interrupts);
    ImportWriter::removeLeftovers(options.outDir);
    Inet::instance().prefetcher().setEnabled(!options.sequential);

    // The pages first: in windows, the message boxes are the default prompt from here on.
    const std::shared_ptr<Screens> forms = windowed ? makeQtScreens() : nullptr;

    ImportServer server;
    if (const auto failure = server.start(options)) {
        messages.failure(failure->message);
        return failure->usage ? kExitUsage : kExitNotFinished;
    }

    std::unique_ptr<UnattendedScreens> unattended;
    std::unique_ptr<ScopedPrompt> linePrompt;
    if (windowed) {
        // Without a server of its own the welcome page offers the user's list as it is.
        if (!options.server.isEmpty() && !ImportServer::offer(options.hostVersion, options.server))
            messages.failure(QStringLiteral("The server URL could not be offered on the welcome page: the "
                                            "settings store could not be written."));
    } else {
        unattended = std::make_unique<UnattendedScreens>(
            UnattendedAnswers{options.server, options.title, options.metadata}, stderr, interrupted);
        linePrompt = std::make_unique<ScopedPrompt>(unattended->prompt());
    }
    UrlKeepingScreens screens(windowed ? *forms : *unattended);
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);
    // Ctrl-C and SIGTERM abandon the request under way at once, in the
    // wizard and while the objects are read, so that a server that does not
    // answer cannot keep the run waiting.
    const QMetaObject::Connection stopsRequests = QObject::connect(
        &interrupts, &InterruptWatcher::interrupted, [&vellora] { VelloraSeams::cancelRequest(vellora); });
    const auto velloraGoes = qScopeGuard([stopsRequests] { QObject::disconnect(stopsRequests); });

    if (!vellora.startWizard(options.hostVersion)) {
        // In windows the user cancelled or has already seen why it stopped.
        if (!windowed)
            messages.failure(QStringLiteral("the import did not finish; nothing was written."));
        return kExitNotFinished;
    }

    ImportWriter writer(vellora, screens.chosenUrl(), interrupted);
    const ImportWriter::Outcome outcome = writer.write(options.outDir);
    if (!outcome.written) {
        messages.failure((outcome.error.isEmpty() ? QStringLiteral("interrupted") : outcome.error)
                         + QStringLiteral("; nothing was written."));
        return kExitNotFinished;
    }

    QString summary = QStringLiteral("Imported %1 items (%2 files) from %3 into %4.")
                          .arg(outcome.items)
                          .arg(outcome.files)
                          .arg(screens.chosenUrl(), options.outDir);
    if (outcome.missingFiles > 0)
        summary += QStringLiteral(" %1 objects could not be downloaded.").arg(outcome.missingFiles);
    if (options.makesSlidePictures()) {
        const SlidePictureStep::Outcome made = makeSlidePictures(options, windowed, interrupts);
        if (!made.written) {
            printLine(stdout, summary);
            const QString why = !made.error.isEmpty() ? made.error
                : interrupts.isInterrupted()          ? QStringLiteral("interrupted")
                                                      : QStringLiteral("cancelled");
            messages.failure((options.deckFile.isEmpty() ? QStringLiteral("the pictures for the slides were not made: ")
                                                         : QStringLiteral("no deck was written: "))
                             + why);
            return kExitNoDeck;
        }
    }
    if (!options.deckFile.isEmpty()) {
        DeckBuilder deck;
        QObject::connect(&interrupts, &InterruptWatcher::interrupted, &deck, &DeckBuilder::cancel);
        if (interrupts.isInterrupted())
            deck.cancel();
        const DeckBuilder::Outcome built =
            deck.build(options.outDir, options.deckFile, {options.picturesPerSlide, options.sources});
        if (built.result != DeckBuilder::Result::Written) {
            printLine(stdout, summary);
            messages.failure(QStringLiteral("no deck was written: ") + built.error);
            return built.result == DeckBuilder::Result::NoOffice ? kExitNoOffice : kExitNoDeck;
        }
        summary += QStringLiteral(" Wrote the deck %1.").arg(options.deckFile);
    }
    printLine(stdout, summary);
    if (options.closingMessage)
        messages.information(summary);
    return outcome.missingFiles > 0 ? kExitPartial : kExitFinished;
}

} // namespace

int runImportProgram(int argc, char *argv[])
{
    const ParsedOptions parsed = parseImportOptions(argumentsOf(argc, argv));
    if (!parsed.options) {
        printLine(parsed.usageError ? stderr : stdout, parsed.output);
        return parsed.usageError ? kExitUsage : kExitFinished;
    }
    const ImportOptions &options = *parsed.options;

    // Pages are rendered on the offscreen platform: no window shows, and no
    // display is needed.
    if (!options.renderPagesDir.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Decided before any application object: a QApplication without a
    // display ends the process.
    const bool windowed = !options.unattended
        && (!options.renderPagesDir.isEmpty() || displayAvailable(DisplayEnvironment::current()));
    if (!options.unattended && !windowed) {
        if (!options.hasServer()) {
            printLine(stderr, kProgramName + QStringLiteral(": no display, so no welcome page can ask for the server; ")
                          + serverAdvice());
            return kExitUsage;
        }
        printLine(stderr, kProgramName + QStringLiteral(": no display; running unattended against ")
                      + (options.sample ? QStringLiteral("the bundled sample server") : options.server) + u'.');
    }

    std::unique_ptr<QCoreApplication> app;
    if (windowed)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(kProgramName);

    if (!options.renderPagesDir.isEmpty())
        return renderPages(options);
    return import(options, windowed);
}
