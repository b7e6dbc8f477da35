#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "testsupport/wait.h"

namespace testsupport {

// Puts a built file at `to`: a hard link where the file system allows, a copy
// elsewhere; false when neither could be made.
bool placeBuiltFile(const QString& from, const QString& to);

// Puts the project's shared libraries (lib*.so) from beside `builtProgram` into
// `folder`, as an installation has them beside its programs: a program looks for
// them in its own folder only. False when one could not be placed.
bool placeProjectLibraries(const QString& builtProgram, const QString& folder);

// One run of a built program as a process, headless: no window shown
// (offscreen), every box it would show written to its UI_LOG file instead, and
// a lock folder of its own so a copy running elsewhere never turns it away; its
// sounds go to the null device.
class ProgramRun {
public:
    // Only a fault waits these out, however busy the machine.
    static constexpr int kStartWaitMs = testsupport::kDefaultWaitMs;
    static constexpr int kEndWaitMs = testsupport::kDefaultWaitMs;

    // Runs in `folder`; the boxes go to `uiLog` (default: "ui.log" there).
    explicit ProgramRun(const QString& folder, const QString& uiLog = {});
    // Kills a run still going, so no test leaves a process behind.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    void setEnvironment(const QString& name, const QString& value);
    bool start(const QString& program, const QStringList& arguments = {});
    // Asks the program to end the way the desktop session does (SIGTERM), once it
    // can take the signal: sent before its handler is in place, the signal kills it
    // outright, and the test's verdict would hang on how far a loaded machine had let
    // it get. One that never catches SIGTERM gets it after that wait.
    void terminate();
    // Sends it a signal (SIGINT as a terminal's Ctrl+C, SIGHUP as a closed terminal).
    void sendSignal(int signal);
    // Until the program catches SIGTERM (before, the signal would kill it outright);
    // false when it ends or does not within the time.
    bool waitCatchesTerminate(int timeoutMs = kStartWaitMs);
    // Ends it at once, as "kill -9" does.
    void kill();
    bool waitEnded(int timeoutMs = kEndWaitMs);
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }

    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QByteArray errorOutput() { return m_process.readAllStandardError(); }
    // The boxes so far, one "kind\tcaption\ttext" line each.
    QStringList boxes() const;
    const QString& uiLogPath() const { return m_uiLog; }

private:
    QString m_folder;
    QString m_uiLog;
    QProcessEnvironment m_environment;
    QProcess m_process;
};

} // namespace testsupport
