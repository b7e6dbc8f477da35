#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// What an attacker with write access to a program's folder, or an unlucky user,
// can leave where the program expects a file of its own.
enum class HostileFile { LinkOutside, LinkToDevice, Fifo, Device, Folder, Huge, Empty };
inline constexpr HostileFile kHostileFiles[]
    = {HostileFile::LinkOutside, HostileFile::LinkToDevice, HostileFile::Fifo, HostileFile::Device,
       HostileFile::Folder,      HostileFile::Huge,         HostileFile::Empty};
const char* hostileFileName(HostileFile kind);

// Makes path that kind of entry (its folder must exist): a link to outside, a link
// to /dev/zero, a FIFO without a writer, a device like /dev/zero (mknod, so root
// only), a folder, a 1 GiB sparse file, an empty file. False when it could not.
bool makeHostileFile(const QString& path, HostileFile kind, const QString& outside);

// What is at path as lstat sees it (kind, mode, size, times, a link's target) with
// the bytes of a small regular file; never follows a link nor opens a FIFO or a
// device. The same before and after a run: the run left it as it was.
QByteArray entryFingerprint(const QString& path);

} // namespace testsupport
