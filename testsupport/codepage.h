#pragma once

#include "platform/codepage.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

// Text as the link program's files and lines carry it (code page 866), written in
// the test as UTF-8.
inline QByteArray cp866(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp866);
}
inline QByteArray cp866(const char* utf8)
{
    return cp866(QString::fromUtf8(utf8));
}

} // namespace testsupport
