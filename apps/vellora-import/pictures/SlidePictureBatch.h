#pragma once

#include "MemoryBudget.h"
#include "SlidePicture.h"

#include <QObject>

#include <atomic>
#include <vector>

// Makes the deck's pictures a few at a time, on threads of their own, within
// one memory budget (PictureLimits), while the caller's event loop runs: a
// progress display keeps painting and a Cancel is taken between two
// pictures (the ones being decoded finish first).
class SlidePictureBatch : public QObject
{
    Q_OBJECT
public:
    explicit SlidePictureBatch(qint64 memoryBudget);

    // The results in the order of the requests; those not made because the
    // batch was cancelled are Cancelled.
    std::vector<SlidePictureResult> run(const std::vector<SlidePictureRequest> &requests);

public slots:
    void cancel();

signals:
    // On the caller's thread, after each picture.
    void pictureDone(int done, int total);

private:
    MemoryBudget m_budget;
    std::atomic<bool> m_cancelled = false;
};
