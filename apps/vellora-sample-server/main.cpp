// vellora-sample-server: serves a Vellora collection from a data folder, or a
// generated data set, until it is stopped by SIGTERM or SIGINT.

#include "FolderDataSource.h"
#include "RequestLog.h"
#include "SampleDataRoot.h"
#include "SampleServer.h"
#include "ServerCommandLine.h"
#include "SyntheticDataSource.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The two ends of a socketpair: the signal handler writes to [1], and the event loop watches [0].
// Both stay -1 until quitOnStopSignals runs.
int signalPipe[2] = {-1, -1};

void onStopSignal(int)
{
    // The handler calls only write(), which is async-signal-safe. The byte's value does not
    // matter; only its arrival does.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// A signal handler may only write to a pipe; the event loop reads it and quits.
bool quitOnStopSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        // Reading the byte drains it, so the notifier does not fire again for the same signal. A
        // second signal just calls quit() once more.
        [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vellora-sample-server"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Exit codes: 0 after help, 2 for unusable arguments, host or folder, and 1 for failures at
    // run time.
    const ServerCommandLine commandLine = parseServerCommandLine(QCoreApplication::arguments());
    if (commandLine.helpRequested) {
        out << commandLine.helpText << Qt::flush;
        return 0;
    }
    if (!commandLine.error.isEmpty()) {
        err << commandLine.error << "\n\n" << commandLine.helpText << Qt::flush;
        return 2;
    }
    const ServerOptions &options = commandLine.options;

    // QHostAddress parses numeric addresses only, so a name such as "localhost" gives a null
    // address and is refused.
    const QHostAddress address(options.host);
    if (address.isNull()) {
        err << "Invalid --host address: " << options.host << Qt::endl;
        return 2;
    }

    std::unique_ptr<DataSource> source;
    // A generated set takes precedence whenever a count was given; the parser has already refused
    // it together with --root.
    if (options.syntheticFavorites >= 0) {
        source = std::make_unique<SyntheticDataSource>(options.syntheticFavorites,
                                                       options.syntheticCollections);
    } else {
        const QString root = options.root.isEmpty() ? SampleDataRoot::defaultRoot() : options.root;
        if (!QFileInfo(root).isDir()) {
            err << "Data folder not found: " << root << Qt::endl;
            return 2;
        }
        source = std::make_unique<FolderDataSource>(root);
    }

    // Delay, faults and chaos are set before start, so the very first request already sees them.
    SampleServer server(std::move(source));
    server.setRoundTripDelay(options.delayAllMs);
    for (const auto &[target, fault] : options.faults)
        server.setFault(target, fault);
    for (const auto &[connection, fault] : options.connectionFaults)
        server.setConnectionFault(connection, fault);
    if (options.chaos)
        server.setChaos(*options.chaos);
    // Installed before listening and before the URL is printed, so a caller that sends SIGTERM
    // after reading the URL reaches this handler and not the default one.
    if (!quitOnStopSignals(app)) {
        err << "Cannot install the signal handlers." << Qt::endl;
        return 1;
    }
    if (server.start(address, options.port) == 0) {
        err << "Cannot listen on " << options.host << ':' << options.port << Qt::endl;
        return 1;
    }
    out << server.baseUrl() << Qt::endl; // Qt::endl flushes: callers wait for this line
    const int status = app.exec();
    // The log is written only after the event loop ends on a stop signal. A failed write turns the
    // exit status into 1.
    if (!options.requestLogFile.isEmpty() && !RequestLog::write(options.requestLogFile, server.loggedRequests())) {
        err << "Cannot write the request log " << options.requestLogFile << Qt::endl;
        return 1;
    }
    return status;
}
