#pragma once

#include "platform/http/FetchSpec.h"
#include "platform/http/HttpLimits.h"

#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <memory>

class CurlMulti;
class QTemporaryDir;
class QTemporaryFile;
class Transfer;

// Fetching ahead for the HTTP component. A caller that knows which addresses
// it will ask for, and in which order, hands them over as a plan; the
// prefetcher fetches them a few at a time over the component's kept-alive
// connections, and a fetch of the component for a planned address takes the
// answer fetched ahead (or waits for the one in flight) instead of asking
// the server again. The answer taken is the one the fetch would have had:
// it is taken only when it was fetched exactly as the fetch would fetch it
// (FetchSpec: address, kind, time-out, text limit), else the fetch asks the
// server itself. Each planned request is made once at most, and a retry is
// a request of its own.
//
// The server is a peer: at most connections() requests are under way at
// once, the fetch's own included (a request ahead that a fetch waits for is
// the fetch's own), and answers are fetched no further ahead
// than window() favourites past the one the caller has reached. A step marked
// as a barrier holds back the steps after it until the caller has seen its
// answer and called passBarrier(): a caller that may stop at that answer
// never finds requests made that it would not have made. A server that
// answers 503, refuses a connection or drops one before it answers turns
// fetching ahead off for the rest of the plan. Bytes fetched ahead wait in
// files of the folder the plan's owner names, and so does text beyond a few
// KiB: what waits in memory stays small.
class Prefetcher
{
public:
    using Answer = AnswerKind;
    struct Step
    {
        QString address;
        Answer answer = Answer::Text;
        int timeoutUnits = 0;   // the time-out the caller's fetch will have
        qint32 favourite = 0;   // what the window counts
        bool barrier = false;   // later steps wait for passBarrier()
    };

    // Transfers start on `multi`, with the component's `settings` in force
    // at their start.
    Prefetcher(CurlMulti &multi, const FetchSettings &settings);
    ~Prefetcher();

    // Off: plans are ignored and every fetch asks the server itself.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // Two at least (one is the fetch's own), HttpLimits::MostConnections at most.
    void setConnections(int connections) { m_connections = qBound(2, connections, HttpLimits::MostConnections); }
    int connections() const { return m_connections; }
    void setWindow(qint32 favourites) { m_window = qMax(1, favourites); }
    qint32 window() const { return m_window; }

    // Replaces the plan (what was fetched ahead for the last one is dropped)
    // and starts fetching; the answers wait in a folder made inside `folder`
    // (nothing is fetched ahead when it is empty or unusable).
    void start(const QList<Step> &plan, const QString &folder);
    void passBarrier();
    // Drops the plan: requests in flight are abandoned, their files removed.
    void dropAll();
    bool backedOff() const { return m_backedOff; }
    int inFlight() const { return m_inFlight; }
    // How many favourites past the caller's the furthest request of the plan
    // was started; for diagnostics.
    qint32 furthestAhead() const { return m_furthestAhead; }

    // For the component's fetch of `address`, made as `wanted` says (its
    // URL aside: the address names it): the planned step is taken out of
    // the plan, and what was fetched for it (it may still be in flight) goes
    // to the caller when it was made alike; nothing otherwise.
    std::unique_ptr<Transfer> take(const QString &address, const FetchSpec &wanted);
    // A second request for a taken one that its connection seems to have
    // swallowed, made as `spec` says; outside the plan, its answer waits as
    // a taken one's does (bytes in a file, text in memory), so that the
    // fetch keeps the one that ends first. None when no file can be made.
    std::unique_ptr<Transfer> askAgain(const FetchSpec &spec);

private:
    struct Entry
    {
        Step step;
        int barriersBefore = 0;
        std::unique_ptr<Transfer> transfer;
        bool unusable = false; // not an address the component would fetch
    };

    void startMore();
    bool launch(Entry &entry);
    // A request ahead ended, answered or failed.
    void finished(const Transfer &transfer);
    // A server that answers so is spared further requests ahead.
    void noteBackOff(const Transfer &transfer);
    // Lets a transfer ahead go that no fetch will take.
    void abandon(std::unique_ptr<Transfer> transfer);
    // The folder of the plan's files, made when first needed.
    bool filesUsable();
    std::unique_ptr<QTemporaryFile> newFile();
    // A request whose bytes wait in a file of the plan's; none without one.
    std::unique_ptr<Transfer> intoFile(const FetchSpec &spec);

    CurlMulti &m_multi;
    const FetchSettings &m_settings;
    bool m_enabled = true;
    int m_connections = HttpLimits::DefaultConnections;
    qint32 m_window = HttpLimits::DefaultWindow;
    std::deque<Entry> m_plan;
    QHash<QString, int> m_planned; // address -> steps for it still in the plan
    qint32 m_reached = 0;          // the favourite the caller has reached
    int m_barriersPassed = 0;
    int m_inFlight = 0;
    qint32 m_furthestAhead = 0;
    bool m_backedOff = false;
    QString m_folder;
    bool m_filesUnusable = false;
    std::unique_ptr<QTemporaryDir> m_files;
};
