#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace mysqlguard {

// The names a statement gives the file it loads from the client's side (LOAD DATA
// or LOAD XML ... LOCAL INFILE 'name'), as bytes of the statement's own character
// set: the literal read with backslash escapes and read without them, since the
// server reads it one way or the other (NO_BACKSLASH_ESCAPES) and names the file
// as it read it. Empty for any other statement, and for a form this reader does
// not know (a comment between the words, a character set introducer): the server
// is then sent no file.
std::vector<QByteArray> localInfileNames(QByteArrayView statement);

} // namespace mysqlguard
