#pragma once

#include <QStringList>

namespace testsupport {

// Table and column names a statement builder must quote to reach them: read as
// a number (1e5), led by a digit, reserved, holding a backtick, a blank, Cyrillic
// letters or a line break. Each builder's test runs them through the server.
const QStringList& hardNames();

} // namespace testsupport
