#pragma once

#include "core/PluginVersion.h"

#include <QString>

// The plug-in's own identity, shown by the about box and the window captions.
namespace PluginInfo {
inline constexpr int VersionMajor = PluginVersion::Major;
inline constexpr int VersionMinor = PluginVersion::Minor;
inline constexpr int VersionRevision = PluginVersion::Revision;
inline QString title() { return QStringLiteral("Vellora PowerPoint Plug-in"); }
} // namespace PluginInfo
