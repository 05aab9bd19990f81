#include "ImportWriter.h"

#include "core/Vellora.h"
#include "item/Item.h"
#include "platform/DiskSpace.h"
#include "platform/NumberedError.h"
#include "platform/http/RequestCancelled.h"
#include "platform/ProcessFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

const QString kObjectsFolder = QStringLiteral("objects");
// The folder being assembled, hidden next to the output folder.
const QString kStagingPrefix = QStringLiteral(".vellora-import-");

QString parentOf(const QString &outDir)
{
    return QFileInfo(QDir::cleanPath(QDir::current().absoluteFilePath(outDir))).absolutePath();
}

// The user's umask, read without changing it where the system says it
// (/proc/self/status), else by setting it and putting it back.
mode_t userUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            bool ok = false;
            const uint mask = line.startsWith("Umask:") ? line.mid(6).trimmed().toUInt(&ok, 8) : 0;
            if (ok)
                return mode_t(mask);
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

ImportWriter::ImportWriter(Vellora &vellora, QString server, std::function<bool()> interrupted)
    : m_vellora(vellora)
    , m_server(std::move(server))
    , m_interrupted(std::move(interrupted))
{
}

void ImportWriter::removeLeftovers(const QString &outDir)
{
    ProcessFolder::removeAbandoned(parentOf(outDir), kStagingPrefix);
}

bool ImportWriter::interrupted() const
{
    return m_interrupted && m_interrupted();
}

ImportWriter::Outcome ImportWriter::write(const QString &outDir)
{
    m_outcome = {};
    m_copied.clear();
    const QFileInfo target(QDir::cleanPath(QDir::current().absoluteFilePath(outDir)));
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent)) {
        m_outcome.error = QStringLiteral("Cannot create the folder ") + parent + u'.';
        return m_outcome;
    }
    // Held by this process while it is assembled, so that a run that was
    // killed leaves one that the next run recognises and removes. Made with
    // a new folder's rights (the umask applied): it becomes the output
    // folder as it is, like the files in it.
    const std::unique_ptr<ProcessFolder> staging = ProcessFolder::create(parent, kStagingPrefix, 0777, nullptr);
    if (!staging || !QDir(staging->path()).mkdir(kObjectsFolder)) {
        m_outcome.error = QStringLiteral("Cannot create a folder next to ") + target.filePath() + u'.';
        return m_outcome;
    }
    m_staging = staging->path();
    m_parent = parent;
    m_fileRights = std::filesystem::perms(0666 & ~userUmask());

    try {
        QJsonArray items;
        const qint32 count = m_vellora.returnNumItems();
        for (qint32 i = 1; i <= count; ++i) {
            if (interrupted())
                return m_outcome;
            items.append(readItem(i));
            ++m_outcome.items;
        }
        const QJsonObject manifest{
            {QStringLiteral("finished"), true},
            {QStringLiteral("displayTitle"), m_vellora.bDisplayTitle},
            {QStringLiteral("displayMetadata"), m_vellora.bDisplayMetadata},
            {QStringLiteral("server"), m_server},
            {QStringLiteral("items"), items},
        };
        QSaveFile file(m_staging + QStringLiteral("/manifest.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(manifest).toJson()) < 0 || !file.commit()) {
            m_outcome.error = QStringLiteral("Cannot write manifest.json: ") + file.errorString();
            return m_outcome;
        }
    } catch (const RequestCancelled &) {
        // Ctrl-C abandons the request under way, which ends here: that is
        // an interruption, not a failure.
        return m_outcome;
    } catch (const NumberedError &e) {
        if (!interrupted())
            m_outcome.error = e.description();
        return m_outcome;
    } catch (const std::exception &e) {
        if (!interrupted())
            m_outcome.error = QString::fromLocal8Bit(e.what());
        return m_outcome;
    }

    if (interrupted())
        return m_outcome;
    // An empty folder given as --out is replaced by the finished one.
    if (target.isDir())
        QDir().rmdir(target.filePath());
    if (!QDir().rename(m_staging, target.filePath())) {
        m_outcome.error = QStringLiteral("Cannot create the folder ") + target.filePath() + u'.';
        return m_outcome;
    }
    staging->keep();
    m_outcome.written = true;
    return m_outcome;
}

QJsonObject ImportWriter::readItem(qint32 index)
{
    const QJsonValue file = copyObject(m_vellora.getObject(index));
    // getObject has raised already if the number named no item.
    const std::shared_ptr<Item> held = m_vellora.getItem(index);
    const Item &item = *held;
    // The displayed fields are those of the item's collection, the same for its pages.
    QStringList fieldNames;
    const qint32 fieldCount = m_vellora.numMetadataFields(index);
    for (qint32 k = 0; k < fieldCount; ++k)
        fieldNames.append(m_vellora.getMetadataFieldName(index, k));

    QJsonArray pages;
    for (qint32 p = 0; p < item.lPages; ++p) {
        const std::shared_ptr<Item> page = item.returnLeaf(p);
        if (!page || !page->bDisplay)
            continue;
        page->getObject();
        pages.append(QJsonObject{
            {QStringLiteral("index"), p},
            {QStringLiteral("file"), copyObject(page->szObjectFile)},
            {QStringLiteral("title"), page->returnTitle()},
            {QStringLiteral("metadata"), metadataOf(fieldNames, [page](qint32 k) { return page->returnMetadataDisplay(k); })},
        });
    }

    return QJsonObject{
        {QStringLiteral("index"), index},
        {QStringLiteral("collection"), item.szCollection},
        {QStringLiteral("file"), file},
        {QStringLiteral("mediaType"), m_vellora.getMediaType(index)},
        {QStringLiteral("title"), m_vellora.getTitle(index)},
        {QStringLiteral("metadata"),
         metadataOf(fieldNames, [this, index](qint32 k) { return m_vellora.getMetadata(index, k); })},
        {QStringLiteral("pages"), pages},
    };
}

// The displayed fields with the values that `valueAt` gives for each
// displayed position.
QJsonArray ImportWriter::metadataOf(const QStringList &fieldNames, const std::function<QString(qint32)> &valueAt)
{
    QJsonArray fields;
    for (qint32 k = 0; k < fieldNames.size(); ++k) {
        fields.append(QJsonObject{
            {QStringLiteral("name"), fieldNames.at(k)},
            {QStringLiteral("value"), valueAt(k)},
        });
    }
    return fields;
}

// Puts a downloaded file into objects/ once, however many items refer to
// it; null when there is no file (the download failed).
QJsonValue ImportWriter::copyObject(const QString &localPath)
{
    if (localPath.isEmpty() || !QFileInfo(localPath).isFile()) {
        ++m_outcome.missingFiles;
        return QJsonValue::Null;
    }
    const auto known = m_copied.constFind(localPath);
    if (known != m_copied.constEnd())
        return *known;
    const QString name = QFileInfo(localPath).fileName();
    const QString relative = kObjectsFolder + u'/' + name;
    const std::string from = QFile::encodeName(localPath).toStdString();
    const std::string to = QFile::encodeName(m_staging + u'/' + relative).toStdString();
    // A link where the file system allows it, so that the disk holds a large
    // object once; else a plain copy (the staging folder only becomes the
    // output folder once complete, and QFile::copy's flush to disk per file
    // would cost more than the whole download). The working folder's copy
    // goes when the run ends, and is only ever replaced, never rewritten.
    std::error_code failure;
    std::filesystem::create_hard_link(from, to, failure);
    if (failure) {
        failure.clear();
        const qint64 size = QFileInfo(localPath).size();
        throwIfNoRoom(name, size);
        std::filesystem::copy_file(from, to, failure);
        if (failure) {
            std::error_code ignored;
            std::filesystem::remove(to, ignored); // a part of it would stand under its final name
            throwIfNoRoom(name, size);
        }
    }
    // It gets a new file's rights, not the private ones of the working folder.
    if (!failure)
        std::filesystem::permissions(to, m_fileRights, std::filesystem::perm_options::replace, failure);
    if (failure)
        throw std::runtime_error("Cannot copy a downloaded object into the output folder: " + failure.message());
    ++m_outcome.files;
    m_copied.insert(localPath, relative);
    return relative;
}

void ImportWriter::throwIfNoRoom(const QString &name, qint64 size) const
{
    const std::optional<qint64> free = DiskSpace::freeBytes(m_staging);
    if (free && *free < size)
        throw std::runtime_error(
            DiskSpace::noRoomMessage(QStringLiteral("the object ") + name, m_parent, size, *free)
                .toStdString());
}
