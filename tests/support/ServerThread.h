#pragma once

#include "SampleServer.h"
#include "SampleServerThread.h"

#include <QString>

#include <memory>

class DataSource;

// The tests' sample server: a SampleServerThread on 127.0.0.1 at a free
// port, over plain http or over https with the tests' own certificate.
// Construction returns once the server listens.
class ServerThread
{
public:
    enum class Scheme { Http, Https };

    explicit ServerThread(const QString &dataRoot = sampleDataRoot(), Scheme scheme = Scheme::Http);
    // Serves another data source, e.g. a SyntheticDataSource.
    explicit ServerThread(std::unique_ptr<DataSource> source, Scheme scheme = Scheme::Http);

    QString baseUrl() const { return running.baseUrl(); } // "http://127.0.0.1:PORT" or https, no trailing slash
    SampleServer &server() { return running.server(); }   // use only its thread-safe members

    // VELLORA_SAMPLE_DATA (set by CTest), else the source tree's data/sample.
    static QString sampleDataRoot();

private:
    SampleServerThread running;
};
