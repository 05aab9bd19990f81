#include "platform/SettingsStore.h"

#include "platform/DamagedStoreFile.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QSettings>
#include <QThread>

#include <chrono>
#include <memory>

namespace {

QString g_folder;

// One operation on the store at a time in this process: its threads share
// Qt's cache of the store file, and each operation reads and writes the file
// whole.
QBasicMutex g_operation;

// The store file of the user, or of the folder the store was pointed at.
std::unique_ptr<QSettings> openStore()
{
#ifdef Q_OS_WIN
    if (g_folder.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER"), QSettings::NativeFormat);
#endif
    if (g_folder.isEmpty()) {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Tarnwick"), QStringLiteral("Vellora"));
    }
    return std::make_unique<QSettings>(QDir(g_folder).filePath(QStringLiteral("Vellora.ini")),
                                       QSettings::IniFormat);
}

// The file that holds the store; empty for the registry.
QString storeFile(const QSettings &store)
{
#ifdef Q_OS_WIN
    if (store.format() == QSettings::NativeFormat)
        return {};
#endif
    return store.fileName();
}

// The lock that runs hold for a whole operation, a read and the write that
// depends on it, so that no run writes back a list another run has changed
// since it was read. Qt takes "<file>.lock" itself for each write it makes;
// this one is taken around it.
QString lockFileFor(const QString &file)
{
    if (file.isEmpty())
        return QDir::temp().filePath(QStringLiteral("Vellora-settings.update.lock"));
    return file + QStringLiteral(".update.lock");
}

// How long an operation waits between two tries for the lock that another
// run holds. An operation holds it for milliseconds; QLockFile::lock() waits
// 100 ms and then twice as long each time, so that with a few runs at once
// one of them is overtaken again and again and waits for seconds. A lock
// left by a run that ended without releasing it is taken over at once; one
// whose run has hung, after QLockFile's stale time (30 s).
constexpr unsigned long kLockRetryMs = 5;

bool takeLock(QLockFile &lock)
{
    while (!lock.tryLock(std::chrono::milliseconds::zero())) {
        if (lock.error() != QLockFile::LockFailedError)
            return false; // no lock can be made there
        QThread::msleep(kLockRetryMs);
    }
    return true;
}

// Runs `use` on the store with the store's locks held; `use` gets nullptr
// when the store cannot be used. A store file that cannot be read is set
// aside first and a fresh one started, and the user is told once the locks
// are released (a message box may run an event loop).
template<class Use>
auto withStore(bool writing, Use &&use)
{
    QString notice;
    const auto result = [&] {
        const QMutexLocker inProcess(&g_operation);
        std::unique_ptr<QSettings> store = openStore();
        const QString file = storeFile(*store);
        DamagedStoreFile::check(*store, file);

        // Writing makes the folder (Qt would make it for its write anyway),
        // so that the lock has a place. A read without the lock (no folder,
        // a folder that may not be written) reads what is there.
        if (writing && !file.isEmpty())
            QDir().mkpath(QFileInfo(file).absolutePath());
        QLockFile lock(lockFileFor(file));
        const bool locked = takeLock(lock);
        if (writing && !locked)
            return use(nullptr);

        // Opened again under the lock: what other runs wrote until now.
        store = openStore();
        if (DamagedStoreFile::check(*store, file)) {
            store.reset();
            if (!locked)
                return use(nullptr);
            const QString keptAs = DamagedStoreFile::setAside(file);
            if (keptAs.isEmpty())
                return use(nullptr);
            notice = DamagedStoreFile::notice(file, keptAs);
            store = openStore();
            if (DamagedStoreFile::check(*store, file))
                return use(nullptr);
        }
        auto used = use(store.get());
        // Gone while the lock is held: QSettings writes what it could not
        // write before when it goes.
        store.reset();
        return used;
    }();
    if (!notice.isEmpty())
        Prompt::current().show(notice, DamagedStoreFile::noticeTitle(), Prompt::Buttons::Ok, Prompt::Icon::Exclamation);
    return result;
}

// Settings keys use "/" between their parts; the stored keys are written with "\".
QString settingsKey(const QString &key, const QString &valueName)
{
    QString path = key;
    path.replace(u'\\', u'/');
    return path + u'/' + valueName;
}

qvRegUtils::StoredText readValue(const QSettings &store, const QString &key, const QString &valueName)
{
    const QVariant value = store.value(settingsKey(key, valueName));
    if (!value.isValid())
        return {};
    const QString text = value.toString();
    return {text, qint32(text.size())};
}

bool writeValue(QSettings *store, const QString &key, const QString &valueName, const QString &value)
{
    if (!store || !store->isWritable())
        return false;
    store->setValue(settingsKey(key, valueName), value);
    // QSettings writes the whole file anew through a temporary file and a rename.
    store->sync();
    return store->status() == QSettings::NoError;
}

} // namespace

namespace qvRegUtils {

StoredText qvRegStrRead(const QString &key, const QString &valueName)
{
    return withStore(false, [&](const QSettings *store) {
        return store ? readValue(*store, key, valueName) : StoredText{};
    });
}

bool qvRegStrWrite(const QString &key, const QString &valueName, const QString &value)
{
    return withStore(true, [&](QSettings *store) { return writeValue(store, key, valueName, value); });
}

bool qvRegStrUpdate(const QString &key, const QString &valueName,
                    const std::function<QString(const StoredText &)> &change)
{
    return withStore(true, [&](QSettings *store) {
        return store && writeValue(store, key, valueName, change(readValue(*store, key, valueName)));
    });
}

void setStoreFolder(const QString &folder)
{
    g_folder = folder;
}

} // namespace qvRegUtils
