#pragma once

#include "DataSource.h"
#include "Fault.h"
#include "FaultTable.h"
#include "RequestLog.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHash>
#include <QMutex>
#include <QSslConfiguration>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

struct HttpAnswer;
class QSslCertificate;
class QSslKey;
class QTcpSocket;
struct RequestTarget;

// A Vellora collection server speaking the collection protocol from a DataSource:
// the My Favorites page, the catalogue, field configurations, record descriptions
// and any other file by path. It can misbehave on purpose (see Fault).
//
// The object lives on one thread (tests give it its own); setFault,
// setConnectionFault, setChaos, clearFaults, setRoundTripDelay, releaseHeld,
// connectionCount, peakOpenConnections, requestsOnConnection, the request
// logs, clearRequestLog, port and baseUrl may be called from any thread.
class SampleServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    explicit SampleServer(std::unique_ptr<DataSource> source, QObject *parent = nullptr);
    // Serves a data folder (see the README beside this file for its layout).
    explicit SampleServer(const QString &dataRoot, QObject *parent = nullptr);
    ~SampleServer() override;

    // Serve https with this certificate; call before start().
    void enableTls(const QSslCertificate &certificate, const QSslKey &key);

    // Starts listening; port 0 picks a free port. Returns the port, or 0 on failure.
    quint16 start(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const; // e.g. "http://127.0.0.1:40123", no trailing slash

    void setFault(const QString &target, const Fault &fault);
    // Misbehaves for every request on one connection, the `connection`-th
    // accepted (from 1), whatever its target: hold, slow or stall it.
    void setConnectionFault(qint64 connection, const Fault &fault);
    // Gives requests faults by chance, the same in every run (see ChaosPlan).
    // A connection's or a target's own fault goes first.
    void setChaos(const ChaosPlan &plan);
    // Clears the faults of targets and connections and the chaos mode.
    void clearFaults();
    // Holds every answer this long, like a network's round trip.
    void setRoundTripDelay(int milliseconds);
    // Answers the requests parked by Fault::hold() now, in arrival order; one
    // whose client has left is skipped.
    void releaseHeld();

    qint64 connectionCount() const;
    // The most connections that were open at once.
    int peakOpenConnections() const;
    // Requests that arrived on the `connection`-th connection accepted.
    int requestsOnConnection(qint64 connection) const;
    // Request targets in arrival order, exactly as received (before slashes collapse).
    QStringList requestLog() const;
    // Those the server answered: not those whose client left before any
    // answer came (or that still wait).
    QStringList answeredRequestLog() const;
    // Every request, with its connection and whether it was answered.
    QList<LoggedRequest> loggedRequests() const;
    void clearRequestLog();

signals:
    // A request was parked by Fault::hold(); emitted on the server's thread.
    void requestHeld(const QString &target);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    HttpAnswer answerFor(const RequestTarget &target) const;
    HttpAnswer favoritesAnswer() const;
    HttpAnswer descriptionAnswer(const RequestTarget &target) const;
    HttpAnswer fileAnswer(const RequestTarget &target) const;
    // The request log: a request arrived (its number), was answered, or its
    // connection went while it waited.
    qint64 noteArrival(const QString &target, qint64 connection, qint64 attempt);
    void noteAnswered(qint64 request, qint64 connection, const QString &key);
    void noteConnectionGone(qint64 connection);

    std::unique_ptr<DataSource> source;
    FaultTable faults;
    std::atomic<int> roundTripMilliseconds{0};
    QList<std::function<void()>> heldAnswers; // the server's thread only
    std::atomic<qint64> acceptedConnections{0};
    std::atomic<int> openConnections{0};
    std::atomic<int> peakConnections{0};
    bool tlsEnabled = false;
    QSslConfiguration tlsConfiguration;

    mutable QMutex stateMutex;
    QList<LoggedRequest> log;
    qint64 firstLogged = 0; // the number of log's first request
    QElapsedTimer clock;
    struct Waiting
    {
        qint64 request;
        qint64 arrivedMs;
    };
    QHash<qint64, QList<Waiting>> waitingByConnection;
    QHash<qint64, int> requestsByConnection;
    quint16 listeningPort = 0;
    QString url;
};
