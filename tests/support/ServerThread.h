#pragma once

#include "SampleServer.h"

#include <QString>

#include <memory>

class DataSource;
class QObject;
class QThread;

// A SampleServer listening on 127.0.0.1 at a free port, running on a thread of its
// own so that a test can block its own thread (e.g. in a local event loop) while the
// server answers. Construction returns once the server listens.
class ServerThread
{
public:
    enum class Scheme { Http, Https };

    explicit ServerThread(const QString &dataRoot = sampleDataRoot(), Scheme scheme = Scheme::Http);
    // Serves another data source, e.g. a SyntheticDataSource.
    explicit ServerThread(std::unique_ptr<DataSource> source, Scheme scheme = Scheme::Http);
    ~ServerThread(); // stops the server and its thread

    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    QString baseUrl() const; // "http://127.0.0.1:PORT" (https with Scheme::Https), no trailing slash
    SampleServer &server();  // use only its thread-safe members from the test's thread

    // VELLORA_SAMPLE_DATA (set by CTest), else the source tree's data/sample.
    static QString sampleDataRoot();

private:
    std::unique_ptr<QThread> thread;
    QObject *anchor = nullptr;      // lives on the server's thread; runs calls there
    SampleServer *sampleServer = nullptr;
};
