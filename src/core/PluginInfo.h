#pragma once

#include <QString>

// The plug-in's own identity, shown by the about box and the window captions.
namespace PluginInfo {
inline constexpr int VersionMajor = 1;
inline constexpr int VersionMinor = 1;
inline constexpr int VersionRevision = 180;
inline QString title() { return QStringLiteral("Vellora PowerPoint Plug-in"); }
} // namespace PluginInfo
