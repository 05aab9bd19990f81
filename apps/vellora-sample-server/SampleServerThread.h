#pragma once

#include <QString>

#include <functional>
#include <memory>

class DataSource;
class QObject;
class QThread;
class SampleServer;

// A SampleServer listening on 127.0.0.1 at a free port, running on a thread
// of its own, so that the thread that made it may block (in a local event
// loop, say) while the server answers. Construction returns once the server
// listens or has failed to.
class SampleServerThread
{
public:
    // `prepare` runs on the server's thread before it starts listening
    // (to enable TLS, for instance).
    explicit SampleServerThread(std::unique_ptr<DataSource> source,
                                const std::function<void(SampleServer &)> &prepare = {});
    ~SampleServerThread(); // stops the server and its thread

    SampleServerThread(const SampleServerThread &) = delete;
    SampleServerThread &operator=(const SampleServerThread &) = delete;

    bool isListening() const { return !m_baseUrl.isEmpty(); }
    QString baseUrl() const { return m_baseUrl; } // no trailing slash; empty when not listening
    SampleServer &server() { return *m_server; }  // only its thread-safe members, from other threads

private:
    std::unique_ptr<QThread> m_thread;
    QObject *m_anchor = nullptr; // lives on the server's thread; runs calls there
    SampleServer *m_server = nullptr;
    QString m_baseUrl;
};
