#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// A sink that takes the first `limit` bytes written to it and then fails,
// like a disk that fills up: the write that reaches the limit takes only the
// bytes below it, every later write takes none. It keeps what it took and
// counts the writes it did not take whole, so a test sees both what a writer
// left in it and whether the writer went on writing after a failure.
class FailingSink : public QIODevice
{
public:
    explicit FailingSink(qint64 limit)
        : m_limit(limit)
    {
        open(QIODevice::WriteOnly);
    }

    bool isSequential() const override { return true; }

    QByteArray accepted() const { return m_accepted; }
    int refusedWrites() const { return m_refusedWrites; }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 taken = qBound(qint64(0), m_limit - m_accepted.size(), size);
        m_accepted.append(data, taken);
        if (taken < size) {
            ++m_refusedWrites;
            setErrorString(QStringLiteral("no space left after %1 bytes").arg(m_limit));
        }
        return taken > 0 || size == 0 ? taken : -1;
    }

private:
    qint64 m_limit;
    QByteArray m_accepted;
    int m_refusedWrites = 0;
};
