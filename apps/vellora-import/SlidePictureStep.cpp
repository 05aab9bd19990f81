/*
 * Adds slide pictures to an import already written into a folder. It reads manifest.json and lists
 * each distinct object that its items and pages name. A SlidePictureBatch makes a picture for each
 * object in a hidden staging folder. The step then records, for each object, the picture or note
 * to show, and how the pictures were made. The staging folder is renamed to slide-pictures before
 * the manifest is replaced. A failure or cancel before that rename removes the staging folder and
 * leaves the manifest untouched. cancel() reaches a running batch through m_batch.
 */
#include "SlidePictureStep.h"

#include "PictureLimits.h"
#include "SlideFrame.h"
#include "SlidePictureBatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>

#include <unistd.h>

namespace {

const QString kFolder = QStringLiteral("slide-pictures");
const QString kManifest = QStringLiteral("manifest.json");
const QString kFile = QStringLiteral("file");
const QString kPages = QStringLiteral("pages");
const QString kItems = QStringLiteral("items");
const QString kSlidePicture = QStringLiteral("slidePicture");
const QString kSlidePictureNote = QStringLiteral("slidePictureNote");

// What the slide shows for one object.
struct Shown
{
    QString picture; // relative to the import folder; empty: none
    QString note;    // the line instead of a picture; empty: none
};

// The slide's line for a picture it cannot show.
QString noteFor(const QString &object, const SlidePictureResult &result)
{
    // Only TooLarge gets the size text; every other kind passed here gets the unreadable text with
    // the upper-cased suffix, e.g. "scan.tif" gives "(TIF)".
    const QFileInfo file(object);
    if (result.kind == SlidePictureResult::Kind::TooLarge)
        return QStringLiteral("This picture is too large to show: %1 (%2 × %3 pixels).")
            .arg(file.fileName())
            .arg(result.size.width())
            .arg(result.size.height());
    return QStringLiteral("This picture could not be read: %1 (%2).").arg(file.fileName(), file.suffix().toUpper());
}

// A name for the picture made from `object`: the object's own, unless two
// objects differ only in their suffix.
QString stemFor(const QString &object, QSet<QString> &taken)
{
    // Taken stems are compared in lower case. For example, "photo.jpg" gives "photo", then
    // "Photo.png" gives "Photo-2", then "photo.gif" gives "photo-3".
    const QString base = QFileInfo(object).completeBaseName();
    QString stem = base;
    for (int n = 2; taken.contains(stem.toLower()); ++n)
        stem = base + u'-' + QString::number(n);
    taken.insert(stem.toLower());
    return stem;
}

// Each object once, however many items and pages show it, in their order.
QStringList objectsOf(const QJsonArray &items)
{
    // Entries whose "file" is missing or not a string are skipped. Each name is listed at its
    // first appearance, item before its pages, so results can be matched back by index.
    QStringList objects;
    QSet<QString> listed;
    const auto list = [&](const QJsonValue &file) {
        if (file.isString() && !listed.contains(file.toString())) {
            listed.insert(file.toString());
            objects.append(file.toString());
        }
    };
    for (const QJsonValue &item : items) {
        list(item.toObject().value(kFile));
        for (const QJsonValue &page : item.toObject().value(kPages).toArray())
            list(page.toObject().value(kFile));
    }
    return objects;
}

QJsonObject withShown(QJsonObject entry, const QHash<QString, Shown> &shown)
{
    // Only entries with a string "file" that has an entry in shown are changed. An object left out
    // of shown (not a picture) gets neither key.
    const auto found = shown.constFind(entry.value(kFile).toString());
    if (entry.value(kFile).isString() && found != shown.constEnd()) {
        if (!found->picture.isEmpty())
            entry.insert(kSlidePicture, found->picture);
        if (!found->note.isEmpty())
            entry.insert(kSlidePictureNote, found->note);
    }
    return entry;
}

QJsonArray itemsWithShown(const QJsonArray &items, const QHash<QString, Shown> &shown)
{
    // Each item's "pages" is rebuilt and inserted even when the item had none, which then leaves
    // an empty array.
    QJsonArray shownItems;
    for (const QJsonValue &value : items) {
        QJsonObject item = withShown(value.toObject(), shown);
        QJsonArray pages;
        for (const QJsonValue &page : item.value(kPages).toArray())
            pages.append(withShown(page.toObject(), shown));
        item.insert(kPages, pages);
        shownItems.append(item);
    }
    return shownItems;
}

} // namespace

// Only these four values are accepted; run() itself takes any value of zero or less as full
// resolution.
bool SlidePictureStep::isPixelsPerInch(int value)
{
    return value == 96 || value == 150 || value == 220 || value == 330;
}

// The flag also stops a run() that has not yet started its batch; a batch already running is told
// directly.
void SlidePictureStep::cancel()
{
    m_cancelled = true;
    if (m_batch)
        m_batch->cancel();
}

SlidePictureStep::Outcome SlidePictureStep::run(const QString &importDir, const Options &options, const Progress &progress)
{
    Outcome outcome;
    const QDir folder(importDir);
    QFile manifestFile(folder.filePath(kManifest));
    if (!manifestFile.open(QIODevice::ReadOnly)) {
        outcome.error = QStringLiteral("Cannot read %1: %2").arg(manifestFile.fileName(), manifestFile.errorString());
        return outcome;
    }
    QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll()).object();
    manifestFile.close();

    // A manifest without "displayTitle" is treated as titled.
    const bool titled = manifest.value(QStringLiteral("displayTitle")).toBool(true);
    SlideFrame frame = SlideFrame::forNewDeck(options.picturesPerSlide, titled);
    if (options.slideSize.isValid()) {
        frame.slideWidth = options.slideSize.width();
        frame.slideHeight = options.slideSize.height();
    }
    // At full resolution the box is an invalid QSize, meaning no target size; otherwise it is the
    // frame's picture area at the chosen density.
    const bool fullResolution = options.pixelsPerInch <= 0;
    const QSize box = fullResolution ? QSize() : frame.pixels(options.pixelsPerInch);
    if (!fullResolution && box.isEmpty()) {
        outcome.error = QStringLiteral("The slides are too small to hold a picture.");
        return outcome;
    }

    const QJsonArray items = manifest.value(kItems).toArray();
    const QStringList objects = objectsOf(items);

    // Made beside the import's files under a hidden name, so that only a
    // complete set ever becomes slide-pictures/.
    const QString staging = folder.filePath(QStringLiteral(".slide-pictures-%1").arg(::getpid()));
    if (!QDir().mkdir(staging)) {
        outcome.error = QStringLiteral("Cannot create the folder %1.").arg(staging);
        return outcome;
    }
    // Removes the staging folder on every return until it is dismissed once the rename has
    // succeeded.
    auto removeStaging = qScopeGuard([&staging] { QDir(staging).removeRecursively(); });

    std::vector<SlidePictureRequest> requests;
    QSet<QString> stems;
    // Requests follow the order of objects, so results.at(n) belongs to objects.at(n).
    for (const QString &object : std::as_const(objects))
        requests.push_back({folder.filePath(object), staging + u'/' + stemFor(object, stems), box});

    SlidePictureBatch batch(PictureLimits::MemoryBudgetBytes);
    m_batch = &batch;
    // Clears m_batch on every return, since the batch lives only on this stack frame.
    const auto forget = qScopeGuard([this] { m_batch = nullptr; });
    // A cancel returns with an empty error and nothing written; that is how callers tell an
    // interruption from a failure.
    if (m_cancelled)
        return outcome;
    if (progress) {
        // Progress is reported once with zero done before any picture, then through the batch's
        // pictureDone signal.
        progress(0, int(requests.size()));
        connect(&batch, &SlidePictureBatch::pictureDone, this, progress);
    }
    const std::vector<SlidePictureResult> results = batch.run(requests);
    if (m_cancelled)
        return outcome;

    QHash<QString, Shown> shown;
    for (qsizetype n = 0; n < objects.size(); ++n) {
        const QString &object = objects.at(n);
        const SlidePictureResult &result = results.at(size_t(n));
        switch (result.kind) {
        // The object is already fit to show, so the slide uses the object's own path.
        case SlidePictureResult::Kind::AsItCame: shown.insert(object, {object, {}}); break;
        case SlidePictureResult::Kind::Made:
            shown.insert(object, {kFolder + u'/' + QFileInfo(result.file).fileName(), {}});
            ++outcome.made;
            break;
        // No entry, so the manifest gets neither "slidePicture" nor "slidePictureNote" for it.
        case SlidePictureResult::Kind::NotAPicture: break;
        case SlidePictureResult::Kind::Unreadable:
        case SlidePictureResult::Kind::TooLarge:
            shown.insert(object, {{}, noteFor(object, result)});
            ++outcome.unshown;
            break;
        case SlidePictureResult::Kind::NotWritten:
            // One unwritable picture abandons the whole run; the guard removes the staging folder
            // and the manifest stays as it was.
            outcome.error = QStringLiteral("Cannot write the pictures for the slides into %1: %2").arg(importDir, result.detail);
            return outcome;
        case SlidePictureResult::Kind::Cancelled: return outcome;
        }
    }

    manifest.insert(kItems, itemsWithShown(items, shown));
    manifest.insert(QStringLiteral("slidePictures"),
                    QJsonObject{
                        {QStringLiteral("picturesPerSlide"), options.picturesPerSlide},
                        {QStringLiteral("pixelsPerInch"), fullResolution ? QJsonValue() : QJsonValue(options.pixelsPerInch)},
                        {QStringLiteral("slideSize"), QJsonArray{frame.slideWidth, frame.slideHeight}},
                    });

    const QString target = folder.filePath(kFolder);
    // If the rename fails, the guard still removes the staging folder.
    if (!QDir().rename(staging, target)) {
        outcome.error = QStringLiteral("Cannot create the folder %1.").arg(target);
        return outcome;
    }
    // The staging path no longer exists after the rename, so the guard must not run.
    removeStaging.dismiss();
    QSaveFile file(folder.filePath(kManifest));
    // QSaveFile writes a temporary file and replaces the manifest only on commit, so a failed
    // write leaves the old manifest in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(manifest).toJson()) < 0 || !file.commit()) {
        outcome.error = QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString());
        // The new folder is removed, so the old manifest never sits beside pictures it does not
        // name.
        QDir(target).removeRecursively();
        return outcome;
    }
    outcome.written = true;
    return outcome;
}
