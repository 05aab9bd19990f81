/*
 * Keeps the free byte count under one mutex: take() waits on the condition variable, and
 * giveBack() and cancel() wake every waiter to check again.
 */
#include "MemoryBudget.h"

MemoryBudget::MemoryBudget(qint64 bytes) : m_total(bytes), m_free(bytes) {}

bool MemoryBudget::take(qint64 bytes)
{
    if (bytes > m_total)
        return false;
    std::unique_lock lock(m_mutex);
    // The predicate covers spurious wakeups, and cancel wins even when enough bytes are free.
    m_changed.wait(lock, [&] { return m_cancelled || m_free >= bytes; });
    if (m_cancelled)
        return false;
    m_free -= bytes;
    return true;
}

void MemoryBudget::giveBack(qint64 bytes)
{
    {
        const std::lock_guard lock(m_mutex);
        m_free += bytes;
    }
    m_changed.notify_all();
}

void MemoryBudget::cancel()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
}
