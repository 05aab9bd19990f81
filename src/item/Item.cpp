#include "item/Item.h"

#include "collection/Metadata.h"
#include "collection/ServerRequests.h"
#include "platform/GeneralFunctions.h"
#include "platform/http/Inet.h"
#include "platform/ErrorRaising.h"
#include "platform/Prompt.h"
#include "platform/WorkingFolder.h"

#include <QFileInfo>

namespace {

constexpr int kDownloadAttempts = 4;

} // namespace

Item::Item()
{
    leaves.resize(2);
}

Item::Item(const ServerSession &session)
    : Item()
{
    m_session = session;
    if (m_session.folder)
        workingDir = m_session.folder->path();
    // The item is usable all the same; its downloads will fail.
    if (workingDir.isEmpty())
        showError(QStringLiteral("Error allocating temp file."));
}

Item::~Item() = default;

bool Item::Init(const QString &szTempCol, const QString &szTempIcon, const QString &szTempObj,
                const QString &szTempMeta, std::shared_ptr<Metadata> metaTemp)
{
    meta = std::move(metaTemp);
    szCollection = szTempCol;
    szIconURL = szTempIcon;
    szObjectURL = szTempObj;
    szMetadataPtr = szTempMeta;
    try {
        // A compound object shows its own messages; Init only reports failure.
        if (returnMediaType() == u"XML" && !loadCompoundObject())
            return false;
    } catch (const NumberedError &) {
        return false;
    }
    return true;
}

QString Item::returnMediaType() const
{
    return GeneralFunctions::getExtension(szObjectURL);
}

QString Item::extractFileName(const QString &szPath) const
{
    if (szPath.isEmpty())
        return {};
    toInt16(szPath.size()); // positions are 16-bit
    // A "/" in the first position does not count.
    const qsizetype slash = szPath.lastIndexOf(u'/');
    if (slash >= 1)
        return szPath.mid(slash + 1);
    return szPath.mid(1);
}

QString Item::localFileFor(const QString &address) const
{
    if (!m_session.folder)
        return {};
    return m_session.folder->localFileFor(szCollection, extractFileName(address), address);
}

QString Item::getIcon()
{
    const QString localFile = localFileFor(szIconURL);
    // Once recorded, the icon's path is trusted without looking at the disk.
    if (!szIconFile.isEmpty())
        return szIconFile;
    try {
        if (downloadFile(szIconURL, localFile)) {
            szIconFile = localFile;
            return szIconFile;
        }
    } catch (const NumberedError &error) {
        if (error.number() != ErrorNumber::InetWriteFailed)
            throw;
        // The entry goes without its picture; the user learns why.
        showError(error.description() + u'.');
        return {};
    }
    showError(QStringLiteral("Error downloading Icon"));
    return {};
}

QString Item::getObject()
{
    const QString localFile = localFileFor(szObjectURL);
    // A file deleted since its download is fetched again, and so is one that
    // a failed download has emptied since: a good download is never empty.
    if (!szObjectFile.isEmpty() && QFileInfo(szObjectFile).size() > 0)
        return szObjectFile;
    if (downloadFile(szObjectURL, localFile)) {
        szObjectFile = localFile;
        return szObjectFile;
    }
    return {};
}

bool Item::hasLocalFileFor(const QString &address, WorkingFolder *folder)
{
    return address.size() <= MostAddressLength && folder && !folder->path().isEmpty();
}

std::optional<HttpRequest> Item::objectRequestToFetch() const
{
    if (!szObjectFile.isEmpty() && QFileInfo(szObjectFile).size() > 0)
        return {};
    if (!m_session.inet || !hasLocalFileFor(szObjectURL, m_session.folder))
        return {};
    return ServerRequests::download(szObjectURL, m_session.serverUrl);
}

bool Item::downloadFile(const QString &address, const QString &localPath)
{
    // No working folder, no local name: nothing could be kept.
    if (localPath.isEmpty() || !m_session.inet)
        return false;
    for (int attempt = 0; attempt < kDownloadAttempts; ++attempt) {
        // The body streams into a temporary file that replaces the local file
        // only when the answer is complete, so a big object never sits in
        // memory and a broken answer never leaves a half-written file.
        const auto file = WorkingFolder::createFile(localPath);
        if (!file)
            return false;
        // The fetch returns only when its answer is complete, so there is no
        // request of ours left to wait for afterwards.
        bool complete = true;
        try {
            m_session.inet->fetchBytes(ServerRequests::download(address, m_session.serverUrl), *file);
        } catch (const NumberedError &error) {
            // Another request of the component is waiting further down the
            // stack: this fetch never started. That is no failed attempt of
            // this download, and waiting here for the other one would wait
            // for ever (it can only end after this call returns), so the
            // caller gets the component's error; the local file is untouched.
            // (A cancelled request is no NumberedError: it goes up as it is.)
            if (error.number() == ErrorNumber::InetStillExecuting)
                throw;
            // A file that could not be written here (a full disk above all)
            // is no fault of the server: asking it again would only fill
            // the disk again. The caller says it, and the run stops.
            if (error.number() == ErrorNumber::InetWriteFailed)
                throw;
            // An object beyond the largest one taken is as large the next
            // time: the user is told, and it counts as not downloaded.
            if (error.number() == ErrorNumber::InetTooLarge) {
                showError(error.description() + u'.');
                return false;
            }
            complete = false;
            file->cancelWriting();
        }
        // A failed attempt leaves an empty file, like an empty answer does.
        const bool written = complete ? file->commit() : WorkingFolder::writeFile(localPath, {});
        if (written && QFileInfo(localPath).size() > 0)
            return true;
    }
    return false;
}

QString Item::returnTitle() const
{
    try {
        if (bParentMeta)
            return itemParent ? itemParent->returnTitle() : QString();
        if (!meta)
            return {};
        // Walks on until the field list ends with an out-of-range error.
        for (qint32 i = 0;; ++i) {
            if (meta->returnFieldNickName(i) == u"title")
                return returnMetadata(i);
        }
    } catch (const NumberedError &) {
        return {};
    }
}
