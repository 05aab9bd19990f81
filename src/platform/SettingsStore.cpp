#include "platform/SettingsStore.h"

#include <QDir>
#include <QSettings>

#include <memory>

namespace {

QString g_folder;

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

// Settings keys use "/" between their parts; the stored keys are written with "\".
QString settingsKey(const QString &key, const QString &valueName)
{
    QString path = key;
    path.replace(u'\\', u'/');
    return path + u'/' + valueName;
}

} // namespace

namespace qvRegUtils {

StoredText qvRegStrRead(const QString &key, const QString &valueName)
{
    const auto store = openStore();
    const QVariant value = store->value(settingsKey(key, valueName));
    if (!value.isValid())
        return {};
    const QString text = value.toString();
    return {text, qint32(text.size())};
}

bool qvRegStrWrite(const QString &key, const QString &valueName, const QString &value)
{
    const auto store = openStore();
    if (!store->isWritable())
        return false;
    store->setValue(settingsKey(key, valueName), value);
    // QSettings writes the whole file anew through a temporary file and a rename.
    store->sync();
    return store->status() == QSettings::NoError;
}

void setStoreFolder(const QString &folder)
{
    g_folder = folder;
}

} // namespace qvRegUtils
