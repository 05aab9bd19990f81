#pragma once

// Marks the classes that the library TarnwickMSOffice exports to its host.
// Everything else in the library is hidden: the library is built with hidden
// symbol visibility, so internal classes never land in the host's process
// under global names.
#if defined(_WIN32)
#  if defined(VELLORA_BUILDING_LIBRARY)
#    define VELLORA_API __declspec(dllexport)
#  else
#    define VELLORA_API __declspec(dllimport)
#  endif
#else
#  define VELLORA_API __attribute__((visibility("default")))
#endif
