#pragma once

// The link program as the operator runs it, headless, in a folder of its own,
// against a fake switching centre.

#include "platform/codepage.h"
#include "testsupport/files.h"
#include "testsupport/programrun.h"

#include <QDate>
#include <QFile>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace vorlinkrun {

inline constexpr int kCentrePatienceMs = testsupport::kDefaultWaitMs;

// vorlink.ini of the folder: the centre's port, the folders below it (and the
// [PATH] lines of paths), no question at exit, then more sections (whole lines,
// CR LF after each).
inline QByteArray settings(const QString& folder, std::uint16_t centrePort, const QString& more = {}, const QString& paths = {})
{
    return (QStringLiteral("[SERVER]\r\nTCP=1\r\nhost=127.0.0.1\r\nport=%2\r\n[PATH]\r\ninp=%1/inp\\\r\n"
                           "out=%1/out\\\r\nprt=%1/prt\\\r\n%3[OTHER]\r\nAskOnClose=0\r\n")
                .arg(folder)
                .arg(centrePort)
                .arg(paths)
            + more)
        .toUtf8();
}

inline bool start(testsupport::ProgramRun& run, const QString& folder)
{
    return run.start(QStringLiteral(VORLINK_EXE),
                     {QStringLiteral("-i"), folder + QStringLiteral("/vorlink.ini"), QStringLiteral("-n"),
                      QUuid::createUuid().toString(QUuid::Id128).left(12)});
}

// A program folder and the program run in it.
class Run {
public:
    Run()
        : program(dir.path())
    {
    }
    // Writes the folder's settings for the centre (see settings) and starts the program.
    bool start(std::uint16_t centrePort, const QString& more = {}, const QString& paths = {})
    {
        return dir.write("vorlink.ini", settings(dir.path(), centrePort, more, paths)) && vorlinkrun::start(program, dir.path());
    }

    testsupport::TempFolder dir;
    testsupport::ProgramRun program;
};

// [STATUS] NumberInput of the folder's settings, -1 while there is none.
inline int numberInput(const QString& folder)
{
    const QByteArray settings = testsupport::readFile(folder + QStringLiteral("/vorlink.ini"));
    const qsizetype at = settings.indexOf("NumberInput=");
    return at < 0 ? -1 : settings.mid(at + 12, settings.indexOf('\r', at) - at - 12).toInt();
}
inline int numberInput(const testsupport::TempFolder& dir)
{
    return numberInput(dir.path());
}

// The received telegrams numbered 1 to count are each in the day folder under
// their final name, each once.
inline bool filedOnce(const QString& folder, const QString& day, int count)
{
    const QByteArray start = platform::fromUnicode(QStringLiteral("ЗЦЗЦ "), platform::CodePage::Cp1251);
    for (int n = 1; n <= count; ++n) {
        const QString name = folder + QStringLiteral("/inp/%1/%1u205.%2").arg(day).arg(n, 3, 10, QChar(u'0'));
        if (testsupport::readFile(name).count(start) != 1 || QFile::exists(name + QStringLiteral(".rcv"))
            || QFile::exists(name + QStringLiteral(".0")))
            return false;
    }
    return true;
}
inline bool filedOnce(const testsupport::TempFolder& dir, const QString& day, int count)
{
    return filedOnce(dir.path(), day, count);
}

// The working day, as the program names its day folders (office time as the computer's).
inline QString today()
{
    return QDate::currentDate().toString(QStringLiteral("MMdd"));
}

} // namespace vorlinkrun
