/*
 * Finds the bundled sample data and runs a SampleServer on a worker thread: start() creates the
 * server there through an anchor object and a blocking call, so the base URL is known before
 * start() returns, and the destructor deletes the server on that same thread before ending it.
 */
#include "EmbeddedServer.h"

#include "SampleServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>

namespace {

bool looksLikeSampleData(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(QStringLiteral("favorites.txt"))).isFile();
}

} // namespace

QString EmbeddedServer::findSampleData()
{
    const QString fromEnvironment = qEnvironmentVariable("VELLORA_SAMPLE_DATA");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString installed
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/vellora/sample"));
    if (looksLikeSampleData(installed))
        return QDir::cleanPath(installed);
    return QStringLiteral(VELLORA_SOURCE_SAMPLE_DATA);
}

bool EmbeddedServer::start(QString *error)
{
    const QString root = findSampleData();
    if (!looksLikeSampleData(root)) {
        *error = QStringLiteral("The bundled sample data was not found (looked in ") + root
            + QStringLiteral("); set VELLORA_SAMPLE_DATA or pass --server.");
        return false;
    }
    m_anchor = new QObject;
    m_anchor->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_anchor,
        [this, root] {
            m_server = new SampleServer(root);
            // Port 0 lets the system choose a free port; the code takes a non-zero result as
            // listening, and only then is m_baseUrl set, which start() checks after the blocking
            // call.
            if (m_server->start(QHostAddress(QHostAddress::LocalHost), 0) != 0)
                m_baseUrl = m_server->baseUrl();
        },
        Qt::BlockingQueuedConnection);
    if (m_baseUrl.isEmpty()) {
        *error = QStringLiteral("The bundled sample server could not listen on 127.0.0.1.");
        return false;
    }
    return true;
}

EmbeddedServer::~EmbeddedServer()
{
    // Only once start() has made the anchor is there a thread and a server to end.
    if (m_anchor) {
        QMetaObject::invokeMethod(m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_anchor;
    }
}
