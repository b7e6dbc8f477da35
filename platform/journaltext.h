#pragma once

#include "platform/codepage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdio>

namespace platform {

// Outside text (a file or folder name, a field of a telegram, what a peer or a
// server sends) as it may stand on one line of a journal: a line break of its own
// would start a line that looks like the program's. Every control character (C0,
// DEL, C1), the Unicode line and paragraph separators and the bidirectional
// overrides are written as \n \r \t \0, else \xHH (below 0x80) or \uHHHH; a
// backslash is doubled only where it would otherwise read as the start of one, so
// paths keep their form and the line still reads back one way. A byte of a file
// name that is no UTF-8 (platform::fileNameText) is written as \xHH, so two such
// names never read alike and each gives its bytes back.
QString journalLineText(QStringView text);

// The same over the bytes of a one-byte code page whose upper half is all
// characters (866, 1251): the bytes below 0x20 and 0x7F. kept names control bytes
// that the journal's own format gives a meaning and that stay as they are.
QByteArray journalLineBytes(QByteArrayView text, QByteArrayView kept = {});

// Text as journalLineText writes it, in the journal's one-byte code page: escaped
// before it is converted, and a character the code page has no place for written
// as its escape too, never as a '?' that reads like one the text holds.
QByteArray journalLineBytes(QStringView text, CodePage codePage);

// A program's own diagnostic on standard error or output: one line, what it
// quotes escaped as journalLineText escapes it, flushed at once.
void printDiagnosticLine(std::FILE* stream, QStringView text);

} // namespace platform
