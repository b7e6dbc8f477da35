/*
 * Points descriptor 2 at a temporary file while writes() runs, then restores it and returns at
 * most 4096 bytes, or a fixed marker if setup failed.
 */
#pragma once

#include <QByteArray>

#include <cstdio>

#include <unistd.h>

namespace testsupport {

// What writes() puts on standard error (file descriptor 2) meanwhile, read back.
template<typename Writes>
QByteArray standardErrorOf(Writes writes)
{
    std::FILE* file = std::tmpfile();
    const int kept = ::dup(STDERR_FILENO);
    if (!file || kept < 0 || ::dup2(::fileno(file), STDERR_FILENO) < 0)
        return "no standard error";
    writes();
    // Flushing pushes buffered stderr text into the file before the descriptor is restored.
    std::fflush(stderr);
    ::dup2(kept, STDERR_FILENO);
    ::close(kept);
    std::rewind(file);
    QByteArray read(4096, '\0');
    read.truncate(qsizetype(std::fread(read.data(), 1, size_t(read.size()), file)));
    std::fclose(file);
    return read;
}

} // namespace testsupport
