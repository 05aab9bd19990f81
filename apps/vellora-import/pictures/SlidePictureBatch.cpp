#include "SlidePictureBatch.h"

#include "PictureLimits.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <thread>

SlidePictureBatch::SlidePictureBatch(qint64 memoryBudget) : m_budget(memoryBudget) {}

void SlidePictureBatch::cancel()
{
    m_cancelled = true;
    m_budget.cancel();
}

std::vector<SlidePictureResult> SlidePictureBatch::run(const std::vector<SlidePictureRequest> &requests)
{
    const int total = int(requests.size());
    std::vector<SlidePictureResult> results(requests.size());
    if (total == 0)
        return results;
    // A picture that cannot be read gets a line on its slide; the readers'
    // own warnings (a JPEG cut short, an unknown TIFF tag) would only cross
    // the progress display.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false\nqt.imageformats*=false"));

    const int workers = std::min({PictureLimits::ParallelPictures, std::max(1, QThread::idealThreadCount()), total});
    std::atomic<int> next = 0;
    int done = 0;
    int stopped = 0;
    QEventLoop loop;
    // What the threads tell the event loop goes through this object: it
    // goes with this call, and with it anything still on its way.
    QObject mailbox;
    const auto work = [&] {
        for (int i = next++; i < total && !m_cancelled; i = next++) {
            results[size_t(i)] = makeSlidePicture(requests[size_t(i)], m_budget);
            QMetaObject::invokeMethod(&mailbox, [&] { emit pictureDone(++done, total); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(&mailbox, [&] {
            if (++stopped == workers)
                loop.quit();
        }, Qt::QueuedConnection);
    };
    std::vector<std::thread> threads;
    for (int n = 0; n < workers; ++n)
        threads.emplace_back(work);
    loop.exec();
    for (std::thread &thread : threads)
        thread.join();
    return results;
}
