#include "SampleServerThread.h"

#include "DataSource.h"
#include "SampleServer.h"

#include <QHostAddress>
#include <QThread>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#endif

namespace {

// OpenSSL 3 keeps random-generator state per thread and frees it only when
// told that the thread stops, which Qt never does: sanitizer builds would
// report the server thread's state as leaked after every https run. The
// library is only looked up if Qt's TLS backend has loaded it already.
void releaseOpenSslThreadState()
{
#ifdef Q_OS_LINUX
    void *crypto = dlopen("libcrypto.so.3", RTLD_LAZY | RTLD_NOLOAD);
    if (!crypto)
        return;
    using ThreadStop = void (*)();
    if (auto stop = reinterpret_cast<ThreadStop>(dlsym(crypto, "OPENSSL_thread_stop")))
        stop();
    dlclose(crypto);
#endif
}

} // namespace

SampleServerThread::SampleServerThread(std::unique_ptr<DataSource> source,
                                       const std::function<void(SampleServer &)> &prepare)
    : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("sample-server"));
    m_anchor = new QObject;
    m_anchor->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_anchor, &QObject::deleteLater);
    m_thread->start();

    // The server and its sockets are made on the server's thread, so every
    // timer and notifier of theirs belongs to it.
    QMetaObject::invokeMethod(
        m_anchor,
        [&] {
            m_server = new SampleServer(std::move(source));
            if (prepare)
                prepare(*m_server);
            if (m_server->start(QHostAddress(QHostAddress::LocalHost), 0) != 0)
                m_baseUrl = m_server->baseUrl();
        },
        Qt::BlockingQueuedConnection);
}

SampleServerThread::~SampleServerThread()
{
    QMetaObject::invokeMethod(
        m_anchor,
        [this] {
            delete m_server;
            releaseOpenSslThreadState();
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}
