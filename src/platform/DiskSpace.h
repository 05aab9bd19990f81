#pragma once

#include <QString>

#include <optional>

// The room left on the disk of a folder, for writers that must say "the
// disk is full" rather than "a write failed".
namespace DiskSpace {

// The bytes an ordinary user may still write in `folder`'s file system;
// none when the system does not say.
std::optional<qint64> freeBytes(const QString &folder);

// "1.5 GiB", "40.0 MiB", "512 bytes": a size as the messages about space show it.
QString sizeText(qint64 bytes);

// The message of a write that found no room: `what` needs `needed` bytes
// (-1: more than was free; `more`: beyond what it has written already) in
// `folder`, where `free` were left.
QString noRoomMessage(const QString &what, const QString &folder, qint64 needed, qint64 free, bool more = false);

} // namespace DiskSpace
