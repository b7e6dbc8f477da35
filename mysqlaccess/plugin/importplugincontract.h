#pragma once

#include <cstdint>

// The contract between Quarim and its import plug-ins (il*.so beside the program).
// Host and plug-in both include this header, so the two entry points have one
// signature. The plug-in receives the host's own connection object and never owns it;
// both sides bind the one shared access library, so the object has one definition.

namespace mysqlaccess {

class TMySQLServer;

namespace plugin {

// Plug-in files are found beside the program by this mask.
inline constexpr const char* kPluginFileMask = "il*.so";
inline constexpr const char* kGetInfoSymbol = "GetInfo";
inline constexpr const char* kImportSymbol = "Import";
// The buffer sizes the host passes to GetInfo.
inline constexpr std::uint16_t kNameBufferSize = 50;
inline constexpr std::uint16_t kDescriptionBufferSize = 100;
// What both entry points return; the host ignores it.
inline constexpr std::int32_t kEntryResult = -1;

// C linkage keeps the exported names plain, so dlsym finds them by the names above.
extern "C" {

// Writes the plug-in's name and description, each cut to its buffer's size including
// the terminating NUL; a size of 0 writes nothing.
__attribute__((visibility("default"))) std::int32_t GetInfo(char* name, std::uint16_t nameLen, char* desc, std::uint16_t descLen);
// Runs the plug-in's import modally over the host's connection.
__attribute__((visibility("default"))) std::int32_t Import(void* parentWnd, TMySQLServer* server);

} // extern "C"

using GetInfoFunction = decltype(&GetInfo);
using ImportFunction = decltype(&Import);

} // namespace plugin
} // namespace mysqlaccess
