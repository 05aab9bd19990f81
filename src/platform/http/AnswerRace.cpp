/*
 * Each transfer's done signal calls ended(), which sets the winner and quits the local event loop
 * that wait() runs; takeAnswer() then hands over the winner, and the loser goes with the race.
 */
#include "platform/http/AnswerRace.h"

#include "platform/http/Transfer.h"

AnswerRace::AnswerRace(std::unique_ptr<Transfer> ahead)
    : m_ahead(std::move(ahead))
{
    enter(*m_ahead);
    // A transfer already done before the connect would never signal again, so it is judged at
    // once.
    if (m_ahead->isDone())
        ended(*m_ahead);
}

AnswerRace::~AnswerRace() = default;

void AnswerRace::enter(Transfer &transfer)
{
    // After whatever else listens to it (the prefetcher), and no longer
    // than the race lasts.
    connect(&transfer, &Transfer::done, this, [this, &transfer] { ended(transfer); });
}

void AnswerRace::addSecond(std::unique_ptr<Transfer> second)
{
    // Once decided, a later second cannot change the answer, so it is dropped.
    if (!second || second->isDone() || m_first)
        return;
    m_second = std::move(second);
    enter(*m_second);
}

void AnswerRace::ended(Transfer &transfer)
{
    if (m_first)
        return;
    Transfer *other = &transfer == m_ahead.get() ? m_second.get() : m_ahead.get();
    const bool cancelled = transfer.ending() == TransferEnding::Cancelled;
    if (transfer.failed() && !cancelled && other && !other->isDone())
        return; // the other may still answer
    // Reached with a failure only when the other is absent or done: both failed, so the one
    // ahead's failure is reported.
    m_first = transfer.failed() && !cancelled && other ? m_ahead.get() : &transfer;
    m_loop.quit();
}

void AnswerRace::wait()
{
    if (!m_first)
        m_loop.exec();
}

std::unique_ptr<Transfer> AnswerRace::takeAnswer()
{
    // Before a decision, or when the one ahead won, that one is handed over.
    return m_second && m_first == m_second.get() ? std::move(m_second) : std::move(m_ahead);
}
