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

// Stores compose(entries, url) under the key of the host version, whatever
// is stored now (a run stores its list with update()); false when the store
// could not be written.
bool save(qint16 hostVersion, const QStringList &entries, const QString &url);

// One run's edit applied to the list as it is stored now. `loaded` is the
// list the run read, `kept` what its user left of it (Delete takes an entry
// out) and anything the run adds. Entries the run deleted are taken out of
// `current` (the first ones, as Delete takes them); entries it added go to
// the end, in its order; the rest of `current`, other runs' additions
// included, stays in its order. When `current` is still `loaded`, the
// result is `kept` itself.
QStringList merge(const QStringList &loaded, const QStringList &kept, const QStringList &current);

// What Next stores when several runs may share the store: compose(merge(
// loaded, kept, the list stored now), url), read and written under the
// store's lock, so that a URL another run remembered meanwhile stays. False
// when the store could not be written.
bool update(qint16 hostVersion, const QStringList &loaded, const QStringList &kept, const QString &url);

} // namespace ServerUrlList
