#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

// Memory shared by the pictures decoded at once: a picture takes what its
// decoding needs before it starts and gives it back when done, waiting
// while the others hold too much. A claim larger than the whole budget is
// refused at once (it would wait for ever); cancel() ends every wait.
class MemoryBudget
{
public:
    explicit MemoryBudget(qint64 bytes);

    // True once `bytes` are taken; false when cancelled or when the claim
    // exceeds the whole budget.
    bool take(qint64 bytes);
    void giveBack(qint64 bytes);
    void cancel();

    qint64 total() const { return m_total; }

private:
    const qint64 m_total;
    qint64 m_free;
    bool m_cancelled = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Holds a claim on a budget for as long as it lives.
class MemoryClaim
{
public:
    MemoryClaim(MemoryBudget &budget, qint64 bytes) : m_budget(budget), m_bytes(budget.take(bytes) ? bytes : -1) {}
    ~MemoryClaim()
    {
        if (m_bytes >= 0)
            m_budget.giveBack(m_bytes);
    }
    MemoryClaim(const MemoryClaim &) = delete;
    MemoryClaim &operator=(const MemoryClaim &) = delete;

    bool granted() const { return m_bytes >= 0; }

private:
    MemoryBudget &m_budget;
    qint64 m_bytes;
};
