/*
 * Serves the sample data over HTTP or HTTPS, answering each GET or HEAD from the DataSource and
 * refusing other methods with 405. handleRequest() recovers the raw target through RequestTap,
 * takes any fault from the FaultTable, builds the answer, logs the arrival, and then answers at
 * once, after a timer, or parks the answer until releaseHeld(). The request log, per-connection
 * counts, waiting requests, port and URL sit behind stateMutex, and the connection counters are
 * atomics, so other threads can read them while sockets stay on the server's thread. enableTls()
 * must come before start(), which builds the listener once.
 */
#include "SampleServer.h"

#include "AnswerWriter.h"
#include "CountingServers.h"
#include "FavoritesPage.h"
#include "FolderDataSource.h"
#include "HttpAnswer.h"
#include "RequestTap.h"
#include "RequestTarget.h"

#include <QHttpServerRequest>
#include <QMutexLocker>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

// Compared with the path after slashes collapse, still percent-encoded.
const QString favoritesPath = QStringLiteral("/cgi-bin/getfavorites.exe");
// The property of an accepted socket that holds its number, from 1 in accept order.
const char *const connectionNumberProperty = "velloraConnectionNumber";
const QString descriptionPath = QStringLiteral("/cgi-bin/desc.exe");

// The raw target as the client sent it. The tap's reading is trusted when it agrees
// with Qt's parse of the same request; otherwise Qt's parse is the fallback.
RequestTap::RequestLine requestLineOf(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Example: for "//cgi-bin/getfavorites.exe" Qt's path is "/getfavorites.exe", which the tapped
    // path "/cgi-bin/getfavorites.exe" ends with, so the tap's line is used. The tap is asked once
    // for every request handled, even when its reading is then discarded, which keeps its copy in
    // step with the server.
    const QUrl url = request.url();
    const QString parsedPath = RequestTargets::collapseSlashes(url.path(QUrl::FullyEncoded));
    if (RequestTap *tap = RequestTap::of(socket)) {
        RequestTap::RequestLine line = tap->takeRequestLine();
        if (!line.target.isNull()) {
            const RequestTarget tapped = RequestTargets::parse(line.target);
            if (RequestTargets::decodePath(tapped.path).endsWith(RequestTargets::decodePath(parsedPath)))
                return line;
        }
    }
    QString target = url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    // Without a usable tap reading the version is unknown and HTTP/1.1 is assumed, so keep-alive
    // follows only the Connection header.
    return {target, QByteArrayLiteral("HTTP/1.1")};
}

bool wantsKeepAlive(const QHttpServerRequest &request, const QByteArray &version)
{
    // The header is lower-cased first, so "close" anywhere in it wins, as in "Keep-Alive, close".
    const QByteArray connection = request.value("connection").toLower();
    if (connection.contains("close"))
        return false;
    // HTTP/1.0 keeps the connection only when asked; every other version keeps it unless told to
    // close.
    if (version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return true;
}

} // namespace

SampleServer::SampleServer(std::unique_ptr<DataSource> source, QObject *parent)
    : QAbstractHttpServer(parent), source(std::move(source))
{
    // Started once; leftAfterMs values are differences of this clock's readings.
    clock.start();
}

SampleServer::SampleServer(const QString &dataRoot, QObject *parent)
    : SampleServer(std::make_unique<FolderDataSource>(dataRoot), parent)
{
}

SampleServer::~SampleServer() = default;

void SampleServer::enableTls(const QSslCertificate &certificate, const QSslKey &key)
{
    tlsConfiguration = QSslConfiguration::defaultConfiguration();
    tlsConfiguration.setLocalCertificate(certificate);
    tlsConfiguration.setPrivateKey(key);
    // VerifyNone stops the server from asking clients for a certificate.
    tlsConfiguration.setPeerVerifyMode(QSslSocket::VerifyNone);
    tlsEnabled = true;
}

quint16 SampleServer::start(const QHostAddress &address, quint16 port)
{
    // Numbers sockets from 1 and keeps the open and peak counts; it is handed to the listener,
    // which gets it for accepted sockets.
    const auto countConnection = [this](QAbstractSocket *socket) {
        const qint64 number = ++acceptedConnections;
        socket->setProperty(connectionNumberProperty, number);
        const int open = ++openConnections;
        // compare_exchange_weak reloads peak on failure, so the loop retries until peak is already
        // at least open or holds open; with peak 3 and open 4, peak becomes 4.
        for (int peak = peakConnections; open > peak && !peakConnections.compare_exchange_weak(peak, open);) {
        }
        // A socket that closes or goes without closing counts off once, and
        // what still waited on it was never answered.
        auto counted = std::make_shared<bool>(true);
        const auto countOff = [this, counted, number] {
            if (std::exchange(*counted, false)) {
                --openConnections;
                noteConnectionGone(number);
            }
        };
        connect(socket, &QAbstractSocket::disconnected, this, countOff);
        connect(socket, &QObject::destroyed, this, countOff);
    };
    QTcpServer *listener = nullptr;
    if (tlsEnabled) {
        auto *sslListener = new CountingSslServer(countConnection, this);
        sslListener->setSslConfiguration(tlsConfiguration);
        listener = sslListener;
    } else {
        listener = new CountingTcpServer(countConnection, this);
    }
    // On failure the listener is freed and 0 returned, leaving port and URL as they were.
    if (!listener->listen(address, port)) {
        qWarning("vellora-sample-server: cannot listen on %s:%u: %s",
                 qPrintable(address.toString()), unsigned(port), qPrintable(listener->errorString()));
        delete listener;
        return 0;
    }
    bind(listener);

    QString host = address.toString();
    // IPv6 hosts need brackets in a URL: "::1" becomes "[::1]".
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QMutexLocker lock(&stateMutex);
    // serverPort() gives the port actually bound, which matters when port 0 asked for any free
    // one.
    listeningPort = listener->serverPort();
    url = QStringLiteral("%1://%2:%3")
              .arg(tlsEnabled ? QStringLiteral("https") : QStringLiteral("http"), host)
              .arg(listeningPort);
    return listeningPort;
}

quint16 SampleServer::port() const
{
    QMutexLocker lock(&stateMutex);
    return listeningPort;
}

QString SampleServer::baseUrl() const
{
    QMutexLocker lock(&stateMutex);
    return url;
}

void SampleServer::setFault(const QString &target, const Fault &fault)
{
    faults.set(target, fault);
}

void SampleServer::setConnectionFault(qint64 connection, const Fault &fault)
{
    faults.setForConnection(connection, fault);
}

void SampleServer::setChaos(const ChaosPlan &plan)
{
    faults.setChaos(plan);
}

void SampleServer::clearFaults()
{
    faults.clear();
}

void SampleServer::setRoundTripDelay(int milliseconds)
{
    // Negative delays are clamped to 0.
    roundTripMilliseconds = qMax(0, milliseconds);
}

void SampleServer::releaseHeld()
{
    // Runs on the server's thread, which owns the parked answers and their sockets.
    QMetaObject::invokeMethod(this, [this] {
        // The list is emptied before any answer runs, so an answer parked meanwhile waits for the
        // next release.
        const QList<std::function<void()>> parked = std::exchange(heldAnswers, {});
        for (const std::function<void()> &answer : parked)
            answer();
    });
}

qint64 SampleServer::connectionCount() const
{
    // Atomic counters are read without the mutex.
    return acceptedConnections;
}

int SampleServer::peakOpenConnections() const
{
    return peakConnections;
}

int SampleServer::requestsOnConnection(qint64 connection) const
{
    QMutexLocker lock(&stateMutex);
    return requestsByConnection.value(connection);
}

QStringList SampleServer::requestLog() const
{
    QMutexLocker lock(&stateMutex);
    return RequestLog::targetsOf(log);
}

QStringList SampleServer::answeredRequestLog() const
{
    QMutexLocker lock(&stateMutex);
    return RequestLog::answeredTargetsOf(log);
}

QList<LoggedRequest> SampleServer::loggedRequests() const
{
    QMutexLocker lock(&stateMutex);
    return log;
}

void SampleServer::clearRequestLog()
{
    QMutexLocker lock(&stateMutex);
    // Request numbers keep counting across clears, so a number handed out before a clear falls
    // below firstLogged and later updates for it are ignored.
    firstLogged += log.size();
    log.clear();
}

qint64 SampleServer::noteArrival(const QString &target, qint64 connection, qint64 attempt)
{
    QMutexLocker lock(&stateMutex);
    // The request's number is its position counted since the server started: with firstLogged 5
    // and two entries, it is 7.
    const qint64 request = firstLogged + log.size();
    LoggedRequest arrived;
    arrived.target = target;
    arrived.connection = connection;
    arrived.attempt = attempt;
    log.append(arrived);
    ++requestsByConnection[connection];
    waitingByConnection[connection].append({request, clock.elapsed()});
    return request;
}

void SampleServer::noteAnswered(qint64 request, qint64 connection, const QString &key)
{
    faults.noteAnswered(key);
    QMutexLocker lock(&stateMutex);
    if (request >= firstLogged && request - firstLogged < log.size())
        log[request - firstLogged].answered = true;
    QList<Waiting> &waiting = waitingByConnection[connection];
    // Dropping an emptied list keeps the hash to connections with requests still waiting.
    waiting.removeIf([request](const Waiting &entry) { return entry.request == request; });
    if (waiting.isEmpty())
        waitingByConnection.remove(connection);
}

void SampleServer::noteConnectionGone(qint64 connection)
{
    QMutexLocker lock(&stateMutex);
    const qint64 now = clock.elapsed();
    // take() removes the connection, so each waiting request gets its leave time once; one already
    // cleared from the log is skipped.
    for (const Waiting &entry : waitingByConnection.take(connection)) {
        if (entry.request >= firstLogged && entry.request - firstLogged < log.size())
            log[entry.request - firstLogged].leftAfterMs = now - entry.arrivedMs;
    }
}

bool SampleServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const RequestTap::RequestLine line = requestLineOf(request, socket);
    const qint64 connection = socket->property(connectionNumberProperty).toLongLong();
    const RequestTarget target = RequestTargets::parse(line.target);
    const AnswerWriter::Request how{wantsKeepAlive(request, line.version),
                                    request.method() == QHttpServerRequest::Method::Head,
                                    request.value("accept-encoding"), !request.value("authorization").isEmpty(),
                                    target.key()};

    HttpAnswer answer;
    FaultTable::Taken taken;
    // Only GET and HEAD draw a fault, so other methods keep attempt 0 in the log.
    if (request.method() == QHttpServerRequest::Method::Get
        || request.method() == QHttpServerRequest::Method::Head) {
        taken = faults.take(target.key(), target.path, connection);
        answer = answerFor(target);
    } else {
        answer = HttpAnswer::errorPage(405);
        answer.extraHeaders.append({QByteArrayLiteral("Allow"), QByteArrayLiteral("GET, HEAD")});
    }
    const std::optional<Fault> &fault = taken.fault;
    // Logged only after the fault is taken, so the entry carries the attempt the fault was drawn
    // for.
    const qint64 logged = noteArrival(line.target, connection, taken.attempt);

    // The log learns which requests were answered before the answer leaves:
    // a client that has it (or its reset) may end, and whoever waits on it
    // read the log, before write() returns.
    const auto answerNow = [this, logged, connection, how](QTcpSocket *to, const HttpAnswer &what,
                                                           const std::optional<Fault> &flaw) {
        // willAnswer() decides whether the fault still lets an answer go out; only then does the
        // request count as answered.
        if (AnswerWriter::willAnswer(to, flaw))
            noteAnswered(logged, connection, how.target);
        AnswerWriter::write(to, what, flaw, how);
    };
    // The answer is built now but parked without its fault, so a released request gets the plain
    // answer.
    if (fault && fault->kind == Fault::Kind::Hold) {
        // Parked until releaseHeld(); the client may leave in the meantime.
        QPointer<QTcpSocket> guarded(socket);
        heldAnswers.append([guarded, answer, answerNow] {
            if (guarded)
                answerNow(guarded, answer, std::nullopt);
        });
        emit requestHeld(line.target);
        return true;
    }

    // A delay fault adds to the round trip: 50 ms plus a 200 ms fault waits 250 ms.
    int wait = roundTripMilliseconds;
    if (fault && fault->kind == Fault::Kind::Delay)
        wait += fault->milliseconds;
    if (wait <= 0) {
        answerNow(socket, answer, fault);
        return true;
    }
    // The client may leave while the answer waits: the timer dies with the socket,
    // and the guard skips a socket that is closing.
    QPointer<QTcpSocket> guarded(socket);
    // The socket is the timer's context, so the timer goes when the socket is destroyed.
    QTimer::singleShot(wait, Qt::PreciseTimer, socket, [guarded, answer, fault, answerNow] {
        if (guarded)
            answerNow(guarded, answer, fault);
    });
    return true;
}

void SampleServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    // Default Request fields are used, since no request line or fault applies here.
    AnswerWriter::write(socket, HttpAnswer::notFound(), std::nullopt, {});
}

HttpAnswer SampleServer::answerFor(const RequestTarget &target) const
{
    // Both special paths must match exactly after slashes collapse; everything else is looked up
    // as a file.
    if (target.path == favoritesPath)
        return favoritesAnswer();
    if (target.path == descriptionPath)
        return descriptionAnswer(target);
    return fileAnswer(target);
}

HttpAnswer SampleServer::favoritesAnswer() const
{
    const auto favorites = source->favorites();
    if (!favorites)
        return HttpAnswer::notFound();
    return HttpAnswer::ok(FavoritesPage::compose(*favorites), HttpAnswers::htmlType);
}

HttpAnswer SampleServer::descriptionAnswer(const RequestTarget &target) const
{
    const QString alias = RequestTargets::queryValue(target.query, QStringLiteral("QELPROOT"));
    const QString pointer = RequestTargets::queryValue(target.query, QStringLiteral("QELPPTR"));
    // Example: QELPROOT=/lib and QELPPTR=r1 read "/lib/desc/r1.xml"; an alias without a leading
    // "/" or a pointer with other characters gives 404.
    if (!alias.startsWith(QLatin1Char('/')) || !RequestTargets::isValidPointer(pointer))
        return HttpAnswer::notFound();
    const auto path = RequestTargets::safeDataPath(alias + QStringLiteral("/desc/") + pointer
                                                   + QStringLiteral(".xml"));
    if (!path)
        return HttpAnswer::notFound();
    const auto description = source->file(*path);
    if (!description)
        return HttpAnswer::notFound();
    return HttpAnswer::ok(*description, HttpAnswers::xmlType);
}

HttpAnswer SampleServer::fileAnswer(const RequestTarget &target) const
{
    // The path is decoded before the check, so encoded "." segments or back slashes are refused
    // too.
    const auto path = RequestTargets::safeDataPath(RequestTargets::decodePath(target.path));
    if (!path)
        return HttpAnswer::notFound();
    const auto content = source->file(*path);
    if (!content)
        return HttpAnswer::notFound();
    return HttpAnswer::ok(*content, HttpAnswers::contentTypeFor(*path));
}
