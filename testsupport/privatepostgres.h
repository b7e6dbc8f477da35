#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

namespace testsupport {

// A PostgreSQL cluster of a test's own: made in a temporary folder, its server on a
// free loopback port with trusted logins for the user "postgres", stopped and
// removed with the object. As root the cluster runs as the system user postgres,
// which the server needs. Without PostgreSQL's tools, or when the server does not
// start, started() is false and failure() says why, for the test to skip with it.
class PrivatePostgres {
public:
    static constexpr const char* kUser = "postgres";
    static constexpr const char* kDatabase = "postgres";

    // port: the loopback port to listen on, reserved by freePort(); 0 takes a free one.
    explicit PrivatePostgres(int port = 0);
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres&) = delete;
    PrivatePostgres& operator=(const PrivatePostgres&) = delete;

    bool started() const { return m_started; }
    const QString& failure() const { return m_failure; }
    int port() const { return m_port; }

    // Every process of the server stops (SIGSTOP), as a server that hangs: it takes
    // connections and statements without answering. resume() lets them go on.
    bool pause();
    bool resume();

private:
    // Runs one of the cluster's tools (as postgres when this process is root); false
    // with failure() set when it fails.
    bool run(const QString& tool, const QStringList& arguments);
    QList<pid_t> serverProcesses() const;

    // As root, in /tmp: the process's own temporary folder may be closed to postgres.
    QTemporaryDir m_folder;
    QString m_bin;
    QString m_data;
    int m_port = 0;
    bool m_started = false;
    QString m_failure;
};

} // namespace testsupport
