#pragma once

#include <string_view>

namespace platform {

enum class StandardStream { Output, Error };

// The one writer of standard output and error: one line, its control bytes
// written as \n \r \t \0 or \xHH so that nothing it quotes starts a line of its
// own, then a line feed, flushed at once. Plain C underneath, so that the program
// file that loads Qt's libraries and the client library's loader can use it too;
// with Qt loaded, text reaches it as a journal line (platform/journaltext.h).
void writeStandardLine(StandardStream stream, std::string_view line);

} // namespace platform
