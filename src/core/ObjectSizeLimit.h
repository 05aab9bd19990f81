#pragma once

#include <QString>
#include <QtGlobal>

// The largest object (or thumbnail) a run downloads, in bytes: the value
// "LargestObjectMiB" of the plug-in's key in the settings store, in MiB, or
// the HTTP component's default (16 GiB) when it is absent or not a positive
// whole number. An institution whose masters are larger raises it there.
namespace ObjectSizeLimit {

inline const QString ValueName = QStringLiteral("LargestObjectMiB");

qint64 load(qint16 hostVersion);

} // namespace ObjectSizeLimit
