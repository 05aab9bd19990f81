#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The remembered server URLs of the welcome page: one list per host version
// in the settings store, value "URL", each URL followed by a carriage return
// except the one added by the latest Next, which stands last without one.
namespace ServerUrlList {

// The settings key for a host version (11, 10, anything else means 9).
QString keyFor(qint16 hostVersion);

// The stored URLs in stored order; a carriage return at the very end gives
// no empty entry, an empty piece between two carriage returns does. Empty
// when nothing is stored or the store cannot be read.
QStringList load(qint16 hostVersion);

// What Next makes of the typed text: a text that begins with "http://" or
// "https://" in any letter case keeps its scheme, written in lower case;
// any other text gets "http://" in front. Nothing else changes (an empty
// text becomes "http://", a trailing "/" stays).
QString normalize(const QString &typed);

// The value that Next stores: every entry followed by a carriage return,
// then `url` without one unless an entry equals it exactly.
QString compose(const QStringList &entries, const QString &url);

// Stores compose(entries, url) under the key of the host version; false
// when the store could not be written.
bool save(qint16 hostVersion, const QStringList &entries, const QString &url);

} // namespace ServerUrlList
