#include "ServerThread.h"

#include "DataSource.h"
#include "FolderDataSource.h"
#include "SampleDataRoot.h"
#include "TestTls.h"

#include <QHostAddress>
#include <QThread>
#include <QtGlobal>

#include <dlfcn.h>

namespace {

// OpenSSL 3 keeps random-generator state per thread and frees it only when told that
// the thread stops, which Qt never does: sanitizer builds would report the server
// thread's state as leaked after every https test. The library is only looked up if
// Qt's TLS backend has already loaded it.
void releaseOpenSslThreadState()
{
    void *crypto = dlopen("libcrypto.so.3", RTLD_LAZY | RTLD_NOLOAD);
    if (!crypto)
        return;
    using ThreadStop = void (*)();
    if (auto stop = reinterpret_cast<ThreadStop>(dlsym(crypto, "OPENSSL_thread_stop")))
        stop();
    dlclose(crypto);
}

} // namespace

ServerThread::ServerThread(const QString &dataRoot, Scheme scheme)
    : ServerThread(std::make_unique<FolderDataSource>(dataRoot), scheme)
{
}

ServerThread::ServerThread(std::unique_ptr<DataSource> source, Scheme scheme)
    : thread(std::make_unique<QThread>())
{
    thread->setObjectName(QStringLiteral("sample-server"));
    anchor = new QObject;
    anchor->moveToThread(thread.get());
    QObject::connect(thread.get(), &QThread::finished, anchor, &QObject::deleteLater);
    thread->start();

    // The server and its sockets are made on the server's thread, so every timer
    // and notifier of theirs belongs to it.
    quint16 port = 0;
    QMetaObject::invokeMethod(anchor, [&] {
        sampleServer = new SampleServer(std::move(source));
        if (scheme == Scheme::Https)
            sampleServer->enableTls(TestTls::certificate(), TestTls::privateKey());
        port = sampleServer->start(QHostAddress(QHostAddress::LocalHost), 0);
    }, Qt::BlockingQueuedConnection);
    if (port == 0)
        qFatal("ServerThread: the sample server could not listen on 127.0.0.1");
}

ServerThread::~ServerThread()
{
    QMetaObject::invokeMethod(anchor, [this] {
        delete sampleServer;
        releaseOpenSslThreadState();
    }, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
}

QString ServerThread::baseUrl() const
{
    return sampleServer->baseUrl();
}

SampleServer &ServerThread::server()
{
    return *sampleServer;
}

QString ServerThread::sampleDataRoot()
{
    return SampleDataRoot::defaultRoot();
}
