// vellora-import: plays the part of a presentation program's macro. It runs
// the plug-in's wizard, reads every imported item through the plug-in's
// accessors and writes the result (object files and manifest.json).

#include "ImportOptions.h"
#include "ImportWriter.h"

#include "InterruptWatcher.h"
#include "UnattendedScreens.h"

#ifdef VELLORA_BUNDLED_SERVER
#include "FolderDataSource.h"
#include "SampleDataRoot.h"
#include "SampleServerThread.h"
#endif

#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "platform/Prompt.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

constexpr int kExitFinished = 0;
constexpr int kExitNotFinished = 1;
constexpr int kExitUsage = 2;

void printLine(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    if (!text.endsWith(u'\n'))
        std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vellora-import"));

    const ParsedOptions parsed = parseImportOptions(QCoreApplication::arguments());
    if (!parsed.options) {
        printLine(parsed.usageError ? stderr : stdout, parsed.output);
        return parsed.usageError ? kExitUsage : kExitFinished;
    }
    ImportOptions options = *parsed.options;

    InterruptWatcher interrupts;
    const auto interrupted = [&interrupts] { return interrupts.isInterrupted(); };

    // Without a server of the user's, the bundled one serves, and the list of
    // remembered URLs goes to a private folder, never the user's own: when
    // that folder cannot be made, the import does not start.
#ifdef VELLORA_BUNDLED_SERVER
    std::optional<SampleServerThread> embedded;
#endif
    std::optional<QTemporaryDir> privateSettings;
    QString server = options.server;
    if (server.isEmpty()) {
#ifndef VELLORA_BUNDLED_SERVER
        printLine(stderr, QStringLiteral("vellora-import: this build has no bundled sample server; pass --server."));
        return kExitUsage;
#else
        if (options.settingsDir.isEmpty()) {
            privateSettings.emplace();
            if (!privateSettings->isValid()) {
                printLine(stderr, QStringLiteral("vellora-import: cannot create a private settings folder: ")
                              + privateSettings->errorString());
                return kExitNotFinished;
            }
            options.settingsDir = privateSettings->path();
        }
        const QString root = SampleDataRoot::defaultRoot();
        if (!QFileInfo(QDir(root).filePath(QStringLiteral("favorites.txt"))).isFile()) {
            printLine(stderr, QStringLiteral("vellora-import: the bundled sample data was not found (looked in ") + root
                                  + QStringLiteral("); set VELLORA_SAMPLE_DATA or pass --server."));
            return kExitNotFinished;
        }
        embedded.emplace(std::make_unique<FolderDataSource>(root));
        if (!embedded->isListening()) {
            printLine(stderr, QStringLiteral("vellora-import: the bundled sample server could not listen on 127.0.0.1."));
            return kExitNotFinished;
        }
        server = embedded->baseUrl();
#endif
    }
    if (!options.settingsDir.isEmpty())
        qvRegUtils::setStoreFolder(options.settingsDir);

    UnattendedScreens screens({server, options.title, options.metadata}, stderr, interrupted);
    ScopedPrompt prompt(screens.prompt());
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);

    if (!vellora.startWizard(options.hostVersion)) {
        printLine(stderr, QStringLiteral("vellora-import: the import did not finish; nothing was written."));
        return kExitNotFinished;
    }

    ImportWriter writer(vellora, screens.welcome().szURL(), interrupted);
    const ImportWriter::Outcome outcome = writer.write(options.outDir);
    if (!outcome.written) {
        printLine(stderr, QStringLiteral("vellora-import: ")
                      + (outcome.error.isEmpty() ? QStringLiteral("interrupted") : outcome.error)
                      + QStringLiteral("; nothing was written."));
        return kExitNotFinished;
    }

    QString summary = QStringLiteral("Imported %1 items (%2 files) from %3 into %4.")
                          .arg(outcome.items)
                          .arg(outcome.files)
                          .arg(screens.welcome().szURL(), options.outDir);
    if (outcome.missingFiles > 0)
        summary += QStringLiteral(" %1 objects could not be downloaded.").arg(outcome.missingFiles);
    printLine(stdout, summary);
    return kExitFinished;
}
