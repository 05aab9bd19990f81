/*
 * Prepares the server and the settings store for an import. start decides whether a private
 * temporary settings folder is needed, launches the bundled sample server when the build has it
 * and it is asked for, and writes the chosen folder and server URL back into the options. offer
 * records a URL in a host version's list of remembered URLs.
 */
#include "ImportServer.h"

#ifdef VELLORA_BUNDLED_SERVER
#include "FolderDataSource.h"
#include "SampleDataRoot.h"
#include "SampleServerThread.h"
#endif

#include "core/ServerUrlList.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

ImportServer::ImportServer() = default;

ImportServer::~ImportServer() = default;

std::optional<ImportServer::Failure> ImportServer::start(ImportOptions &options, bool privateSettings)
{
    const bool bundled = options.sample;
#ifndef VELLORA_BUNDLED_SERVER
    if (bundled)
        return Failure{QStringLiteral("this build has no bundled sample server; pass --server."), true};
#endif
    // The temporary folder lives in m_privateSettings, so it lasts as long as this object; a
    // folder given with --settings always wins, and then none is made.
    if ((bundled || privateSettings) && options.settingsDir.isEmpty()) {
        m_privateSettings = std::make_unique<QTemporaryDir>();
        if (!m_privateSettings->isValid())
            return Failure{QStringLiteral("cannot create a private settings folder: ") + m_privateSettings->errorString()};
        options.settingsDir = m_privateSettings->path();
    }
#ifdef VELLORA_BUNDLED_SERVER
    if (bundled) {
        const QString root = SampleDataRoot::defaultRoot();
        // favorites.txt is the marker that the sample data root is really there; it is checked
        // before the server thread is started.
        if (!QFileInfo(QDir(root).filePath(QStringLiteral("favorites.txt"))).isFile())
            return Failure{QStringLiteral("the bundled sample data was not found (looked in ") + root
                           + QStringLiteral("); set VELLORA_SAMPLE_DATA, or pass --server instead of --sample.")};
        m_bundled = std::make_shared<SampleServerThread>(std::make_unique<FolderDataSource>(root));
        if (!m_bundled->isListening())
            return Failure{QStringLiteral("the bundled sample server could not listen on 127.0.0.1.")};
        options.server = m_bundled->baseUrl();
    }
#endif
    // This runs after the bundled server has started, so every path that succeeds ends with the
    // store pointed at the chosen folder; with no folder the store keeps its default.
    if (!options.settingsDir.isEmpty())
        qvRegUtils::setStoreFolder(options.settingsDir);
    return std::nullopt;
}

bool ImportServer::offer(qint32 hostVersion, const QString &url)
{
    const auto version = qint16(hostVersion);
    const QString normalized = ServerUrlList::normalize(url);
    const QStringList loaded = ServerUrlList::load(version);
    // Removing the normalized URL from a copy keeps it to one entry: loaded [a, b, c] with b gives
    // entries [a, c], and update receives both lists plus b.
    QStringList entries = loaded;
    entries.removeAll(normalized);
    return ServerUrlList::update(version, loaded, entries, normalized);
}
