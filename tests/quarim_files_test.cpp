#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/programrun.h"
#include "testsupport/qtprinters.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using testsupport::HostileEntry;
using testsupport::HostileFile;

constexpr qint64 kStoreCap = qint64(64) << 20;
constexpr qint64 kSchemeCap = qint64(4) << 20;
constexpr qint64 kTemplatesCap = qint64(64) << 20;

// The program in a folder of the test's own, where it looks for "Quarim.sch" and
// "CodeTemplates.txt" beside itself; its command line and window program come
// beside it, as an installation puts them.
bool placeProgram(const QString& folder)
{
    const QString built = QFileInfo(QStringLiteral(QUARIM_PATH)).absolutePath();
    for (const QString& name :
         {QStringLiteral("quarim"), QStringLiteral("quarim_commandline.so"), QStringLiteral("quarim_windows.so")}) {
        if (!testsupport::placeBuiltFile(QDir(built).filePath(name), QDir(folder).filePath(name)))
            return false;
    }
    return testsupport::placeProjectLibraries(QStringLiteral(QUARIM_PATH), folder);
}

QString refusal(testsupport::HostileFile kind, qint64 cap)
{
    return kind == HostileFile::Huge ? testsupport::hostileSizeRefusal(cap) : testsupport::hostileFileRefusal(kind);
}

// No file of the folder holds what the link led to.
bool secretInFolder(const QString& folder)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        QFile file(QDir(folder).filePath(name));
        if (file.size() < (qint64(1) << 20) && file.open(QIODevice::ReadOnly)
            && file.readAll().contains(HostileEntry::kOutsideSecret))
            return true;
    }
    return false;
}

// The settings store, "Quarim.sch" and "CodeTemplates.txt", each a link to a file
// outside, a link to a device, a FIFO, a device, a folder, 1 GiB or empty, in a
// window's run and in a command-line run. Nothing hangs; each refused file is named
// with its reason in the box before the first window (on stderr for the command
// line); the program ends as it should, and every refused file is as it was, with
// whatever it leads to. An empty store or scheme is none and is said so; an empty
// templates file is read (no templates), and so may be written.
TEST(QuarimFiles, FilesThatAreNoFilesOfTheirOwnAreRefusedToldAndLeftAsTheyWere)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(placeProgram(folder.path()));
    const QString program = folder.filePath(QStringLiteral("quarim"));
    const QString store = folder.filePath(QStringLiteral("quarim.settings"));
    const QString scheme = folder.filePath(QStringLiteral("Quarim.sch"));
    const QString templates = folder.filePath(QStringLiteral("CodeTemplates.txt"));
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        for (const bool commandLine : {false, true}) {
            SCOPED_TRACE(std::string(testsupport::hostileFileName(kind)) + (commandLine ? ", command line" : ", window"));
            QFile::remove(folder.filePath(QStringLiteral("ui.log")));
            const HostileEntry storeFile(store, kind);
            const HostileEntry schemeFile(scheme, kind);
            const HostileEntry templatesFile(templates, kind);
            for (const HostileEntry* file : {&storeFile, &schemeFile, &templatesFile})
                ASSERT_TRUE(file->made());
            QStringList expected;
            if (const QString reason = refusal(kind, kStoreCap); !reason.isEmpty())
                expected << QStringLiteral("Cannot read the settings file \"%1\": %2").arg(store, reason);
            else
                expected << QStringLiteral("%1 is not a Quarim settings store").arg(store);
            const QString schemeReason
                = kind == HostileFile::Empty ? QStringLiteral("it holds no syntax scheme") : refusal(kind, kSchemeCap);
            expected << QStringLiteral("Cannot read the syntax scheme file \"%1\": %2. The built-in scheme is used, and the "
                                       "file is left as it is.")
                            .arg(scheme, schemeReason);
            if (const QString reason = refusal(kind, kTemplatesCap); !reason.isEmpty())
                expected << QStringLiteral("Cannot read the code templates file \"%1\": %2. The file is left as it is, and "
                                           "code templates changed in this run are not saved.")
                                .arg(templates, reason);

            testsupport::ProgramRun run(folder.path());
            run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), store);
            QString told;
            if (commandLine) {
                run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
                ASSERT_TRUE(run.start(program, {QStringLiteral("/dump"), QStringLiteral("dumpname=x")}));
                ASSERT_TRUE(run.waitEnded());
                EXPECT_EQ(run.exitCode(), 3);
                told = QString::fromUtf8(run.errorOutput());
                for (const QString& line : std::as_const(expected))
                    EXPECT_TRUE(told.contains(QStringLiteral("quarim: ") + line + QLatin1Char('\n'))) << qPrintable(line);
            } else {
                ASSERT_TRUE(run.start(program));
                // Told once, before the window: the files were read (or refused) by then.
                ASSERT_TRUE(testsupport::waitUntil([&] { return !run.boxes().isEmpty() || !run.isRunning(); }));
                ASSERT_TRUE(run.waitCatchesTerminate());
                run.terminate();
                ASSERT_TRUE(run.waitEnded());
                EXPECT_EQ(run.exitCode(), 0) << run.errorOutput().constData();
                ASSERT_EQ(run.boxes().size(), 1) << qPrintable(run.boxes().join(QLatin1Char('\n')));
                told = run.boxes().front();
                EXPECT_EQ(told, QStringLiteral("error\tQuarim\t") + expected.join(QStringLiteral("\\n\\n")));
            }
            EXPECT_FALSE(told.contains(QLatin1String(HostileEntry::kOutsideSecret)));
            EXPECT_FALSE(secretInFolder(folder.path()));
            EXPECT_EQ(storeFile.changes(), QString());
            EXPECT_EQ(schemeFile.changes(), QString());
            if (kind != HostileFile::Empty)
                EXPECT_EQ(templatesFile.changes(), QString());
            else
                EXPECT_TRUE(testsupport::readFile(templates).isEmpty());
        }
    }
}

// A signal while the box that tells of a refused file holds the start (real boxes,
// offscreen): the box closes unanswered and the program ends without anyone's click.
TEST(QuarimFiles, ASignalWhileTheStartTellsOfARefusedFileEndsTheProgram)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(placeProgram(folder.path()));
    const QString store = folder.filePath(QStringLiteral("quarim.settings"));
    const HostileEntry storeFile(store, HostileFile::Folder);
    ASSERT_TRUE(storeFile.made());
    testsupport::ProgramRun run(folder.path());
    run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), store);
    run.setEnvironment(QStringLiteral("UI_LOG"), QString());
    ASSERT_TRUE(run.start(folder.filePath(QStringLiteral("quarim"))));
    ASSERT_TRUE(run.waitCatchesTerminate());
    run.terminate();
    ASSERT_TRUE(run.waitEnded());
    EXPECT_EQ(run.exitCode(), 0) << run.errorOutput().constData();
    EXPECT_EQ(storeFile.changes(), QString());
}

} // namespace
