#pragma once

#include <QObject>
#include <QString>
#include <QThread>

class SampleServer;

// The bundled sample server, run in-process on its own thread on 127.0.0.1
// with a free port, for imports that name no server.
class EmbeddedServer
{
public:
    EmbeddedServer() = default;
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer &) = delete;
    EmbeddedServer &operator=(const EmbeddedServer &) = delete;

    // False (with `error` set) when the data cannot be found or no port is free.
    bool start(QString *error);
    QString baseUrl() const { return m_baseUrl; }

    // The bundled data: $VELLORA_SAMPLE_DATA, else share/vellora/sample beside
    // the installed program, else data/sample of the source tree it was built from.
    static QString findSampleData();

private:
    QThread m_thread;
    QObject *m_anchor = nullptr; // lives on m_thread; runs the server's setup and teardown there
    SampleServer *m_server = nullptr;
    QString m_baseUrl;
};
