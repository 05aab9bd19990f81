/*
 * Starts the tests' sample server: the folder constructor delegates to the data-source one, which
 * hands SampleServerThread the source and a preparation chosen by scheme, and ends the process
 * when nothing listens.
 */
#include "ServerThread.h"

#include "FolderDataSource.h"
#include "SampleDataRoot.h"
#include "TestTls.h"

#include <QtGlobal>

namespace {

std::function<void(SampleServer &)> preparationFor(ServerThread::Scheme scheme)
{
    if (scheme == ServerThread::Scheme::Http)
        return {};
    // Https: the server gets the tests' certificate and key before it serves.
    return [](SampleServer &server) { server.enableTls(TestTls::certificate(), TestTls::privateKey()); };
}

} // namespace

ServerThread::ServerThread(const QString &dataRoot, Scheme scheme)
    : ServerThread(std::make_unique<FolderDataSource>(dataRoot), scheme)
{
}

ServerThread::ServerThread(std::unique_ptr<DataSource> source, Scheme scheme)
    : running(std::move(source), preparationFor(scheme))
{
    if (!running.isListening())
        qFatal("ServerThread: the sample server could not listen on 127.0.0.1");
}

QString ServerThread::sampleDataRoot()
{
    return SampleDataRoot::defaultRoot();
}
