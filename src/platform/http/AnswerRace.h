#pragma once

#include <QEventLoop>
#include <QObject>

#include <memory>

class Transfer;

// The wait for a request fetched ahead and, once its connection seems to
// have swallowed it, for the same request asked again beside it: the first
// to answer is the fetch's answer. A failure is the answer only once the
// other has failed too (the one ahead's is reported then), or when it is a
// Cancel. The other one ends when the race goes (over HTTP/1.1 its
// connection closes with it).
class AnswerRace : public QObject
{
public:
    explicit AnswerRace(std::unique_ptr<Transfer> ahead);
    ~AnswerRace() override;

    Transfer &ahead() const { return *m_ahead; }
    bool decided() const { return m_first != nullptr; }
    bool hasSecond() const { return m_second != nullptr; }
    // The same request beside the one ahead; none, or one that could not
    // even start, is no second request.
    void addSecond(std::unique_ptr<Transfer> second);
    // Returns once the race is decided; the events of the user interface are
    // handled meanwhile.
    void wait();
    std::unique_ptr<Transfer> takeAnswer();

private:
    void enter(Transfer &transfer);
    void ended(Transfer &transfer);

    std::unique_ptr<Transfer> m_ahead;
    std::unique_ptr<Transfer> m_second;
    Transfer *m_first = nullptr;
    QEventLoop m_loop;
};
