#pragma once

#include "testsupport/files.h"
#include "testsupport/privatedb.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/types.h>

namespace testsupport {

// A MariaDB server of a test's own on a free port reserved for this process, its
// data in a temporary folder; stopped and removed with the object.
// It can be stopped and started again on the same data, as an operator's server
// goes away and comes back. Tests that use it take LOCKS second_server.
class SecondServer {
public:
    // timeZone: the server's default zone, when not the first server's UTC.
    // `lowerCaseNames`: the server's lower_case_table_names (0, as written).
    explicit SecondServer(const PrivateDb& first, const QString& timeZone = {}, int lowerCaseNames = 0);
    ~SecondServer();
    SecondServer(const SecondServer&) = delete;
    SecondServer& operator=(const SecondServer&) = delete;

    bool started() const { return m_started; }
    // The address and credentials of this server (over TCP, no socket).
    const PrivateDb& db() const { return m_db; }
    bool stop();
    bool start();
    // Ends the server at once, as kill -9 does (start() brings it back on the same data).
    bool kill();
    // The server hangs, taking connections and statements without answering, once
    // this returns; resume() lets it go on.
    bool pause();
    bool resume();

private:
    bool tool(const QString& verb);
    pid_t pid() const;

    // Beside the test server's folder, not in the test's temporary folder: run as
    // root, the server runs under an account of its own, which must reach its
    // folder, and a test may point TMPDIR at a folder only its own account enters.
    QTemporaryDir m_folder;
    QProcessEnvironment m_environment;
    PrivateDb m_db;
    bool m_started = false;
};

} // namespace testsupport
