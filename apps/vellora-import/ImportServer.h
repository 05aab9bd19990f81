#pragma once

#include "ImportOptions.h"

#include <QString>

#include <memory>
#include <optional>

class QTemporaryDir;
class SampleServerThread;

// The server an import runs against, and the settings store it uses: the
// user's own, where the welcome page offers the servers used before. With
// --sample the bundled sample server serves, and the list of remembered URLs
// goes to a private folder, never the user's own: when that folder cannot be
// made, the import does not start.
class ImportServer
{
public:
    struct Failure
    {
        QString message;     // without the program's name
        bool usage = false;  // a usage error rather than a failure to start
    };

    ImportServer();
    ~ImportServer();

    // Starts the bundled server if asked for, points the settings store at
    // the folder to use (a private one also when `privateSettings` and no
    // --settings), and fills in options.server. Nothing on success.
    std::optional<Failure> start(ImportOptions &options, bool privateSettings = false);

    // Puts `url` last in the list of remembered URLs of the host version, so
    // the welcome page shows it ready for Next; false when it could not be stored.
    static bool offer(qint32 hostVersion, const QString &url);

private:
    std::unique_ptr<QTemporaryDir> m_privateSettings;
    // A shared_ptr: the type is complete only in builds with the bundled server.
    std::shared_ptr<SampleServerThread> m_bundled;
};
