#pragma once

#include "platform/InetRequest.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>

class Inet;
class QTemporaryDir;
class QTemporaryFile;

// Fetching ahead for the HTTP component. A caller that knows which addresses
// it will ask for, and in which order, hands them over as a plan; the
// prefetcher fetches them a few at a time over the component's kept-alive
// connections, and a fetch of the component for a planned address takes the
// answer fetched ahead (or waits for the one in flight) instead of asking
// the server again. The answer taken is the one the fetch would have had:
// its status, its body, or its failure, with the same message; each planned
// request is made once at most, and a retry is a request of its own.
//
// The server is a peer: at most connections() requests are under way at
// once, the fetch's own included, and answers are fetched no further ahead
// than window() favourites past the one the caller has reached. A step marked
// as a barrier holds back the steps after it until the caller has seen its
// answer and called passBarrier(): a caller that may stop at that answer
// never finds requests made that it would not have made. A server that
// answers 503, refuses a connection or drops one before it answers turns
// fetching ahead off for the rest of the plan. Bytes fetched ahead wait in files of the process's working
// folder, text beyond a few KiB too, never in memory.
class Prefetcher : public QObject
{
    Q_OBJECT
public:
    enum class Answer { Text, Bytes };
    struct Step
    {
        QString address;
        Answer answer = Answer::Text;
        int timeoutUnits = 0;   // the time-out the caller's fetch will have
        qint32 favourite = 0;   // what the window counts
        bool barrier = false;   // later steps wait for passBarrier()
    };

    static constexpr int DefaultConnections = 6; // the usual figure of a browser
    static constexpr int MostConnections = 6;
    static constexpr qint32 DefaultWindow = 16;

    explicit Prefetcher(Inet &inet);
    ~Prefetcher() override;

    // Off: plans are ignored and every fetch asks the server itself.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // Two at least (one is the fetch's own); six at most, which is what the
    // network access of Qt 6.4 opens to one server.
    void setConnections(int connections) { m_connections = qBound(2, connections, MostConnections); }
    int connections() const { return m_connections; }
    void setWindow(qint32 favourites) { m_window = qMax(1, favourites); }
    qint32 window() const { return m_window; }

    // Replaces the plan (what was fetched ahead for the last one is dropped)
    // and starts fetching.
    void start(const QList<Step> &plan);
    void passBarrier();
    // Drops the plan: requests in flight are abandoned, their files removed.
    void dropAll();
    bool backedOff() const { return m_backedOff; }
    int inFlight() const { return m_inFlight; }
    // How many favourites past the caller's the furthest request of the plan
    // was started; for diagnostics.
    qint32 furthestAhead() const { return m_furthestAhead; }

    // A request fetched ahead.
    struct Ahead
    {
        ~Ahead();
        InetRequest request;
        std::unique_ptr<QTemporaryFile> file; // its body (bytes) or its spill (text)
        std::unique_ptr<QTimer> stretch;      // the time-out's low-speed stretches
        std::unique_ptr<QObject> context;     // its connections go with it
        Prefetcher *owner = nullptr;          // counts it off when it ends
        bool done = false;
    };

    // For the component's fetch of `address`: the planned step is taken out
    // of the plan; what was fetched for it, if anything was started (it may
    // still be in flight), goes to the caller.
    std::unique_ptr<Ahead> take(const QString &address, Answer answer);

    // Stops starting requests and waits for those in flight to end (their
    // answers stay for the fetches that ask for them).
    void backOffAndSettle();

signals:
    void settled(); // the last request in flight ended

private:
    struct Entry
    {
        Step step;
        int barriersBefore = 0;
        std::unique_ptr<Ahead> ahead;
        bool unusable = false; // not an address the component would fetch
    };

    void startMore();
    bool launch(Entry &entry);
    void finished(Ahead &ahead);
    // A request under way ended, answered or abandoned.
    void countOff();
    QTemporaryFile *newFile();

    Inet &m_inet;
    bool m_enabled = true;
    int m_connections = DefaultConnections;
    qint32 m_window = DefaultWindow;
    std::deque<Entry> m_plan;
    QHash<QString, int> m_planned; // address -> steps for it still in the plan
    qint32 m_reached = 0;          // the favourite the caller has reached
    int m_barriersPassed = 0;
    int m_inFlight = 0;
    qint32 m_furthestAhead = 0;
    bool m_backedOff = false;
    bool m_filesUnusable = false;
    std::unique_ptr<QTemporaryDir> m_files;
};
