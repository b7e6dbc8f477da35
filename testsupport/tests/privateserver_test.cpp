// What the private server (tools/db) gives the programs' user and the machine's
// other accounts: no file of the server's, no right of another user, no way in
// without this installation's password.
#include "testsupport/otheraccount.h"
#include "testsupport/privatedb.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <mysql.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Lets unique_ptr close a connection with mysql_close, so every early return in a test releases
// it.
struct ServerCloser {
    void operator()(MYSQL* m) const { mysql_close(m); }
};
using ServerHandle = std::unique_ptr<MYSQL, ServerCloser>;

// Returns a connected handle, or null when the login fails; on failure the handle from mysql_init
// is closed by its deleter.
ServerHandle loginAs(const testsupport::PrivateDb& db, const QByteArray& user, const QByteArray& password)
{
    ServerHandle handle(mysql_init(nullptr));
    const QByteArray host = db.host.toUtf8();
    // No default database is chosen, so the login checks the credentials alone.
    if (!mysql_real_connect(handle.get(), host.constData(), user.constData(), password.constData(), nullptr, db.port, nullptr, 0))
        return nullptr;
    return handle;
}

TEST(PrivateServer, TheProgramsUserReachesNoFileAndNoOtherUsersRights)
{
    REQUIRE_PRIVATE_DB(db);
    // A scratch database holding the table the refused statements try to write into; it is dropped
    // when the test ends.
    const testsupport::TempDatabase scratch(db, QStringLiteral("privserver"));
    const ServerHandle user = loginAs(db, db.user.toUtf8(), db.password.toUtf8());
    ASSERT_TRUE(user);
    ASSERT_EQ(mysql_select_db(user.get(), scratch.name().toUtf8().constData()), 0);
    ASSERT_EQ(mysql_query(user.get(), "create table t (a text)"), 0) << mysql_error(user.get());
    // Each statement needs a privilege the programs' user must not hold; the comment beside it
    // names that privilege.
    const char* const refused[] = {
        "select 1 into outfile 'written.txt'",                // FILE
        "load data infile '/etc/hostname' into table t",      // FILE
        "set global general_log_file = 'written.log'",        // SUPER: the server would write there
        "create definer = root@localhost view v as select 1", // SET USER
        "grant select on *.* to current_user()",              // GRANT OPTION
    };
    for (const char* statement : refused) {
        EXPECT_NE(mysql_query(user.get(), statement), 0) << statement;
        // Access denied, in one of the server's words for it.
        const unsigned error = mysql_errno(user.get());
        // Only these error numbers count as a refusal; any other error, such as a syntax error,
        // fails the test, so a malformed statement cannot pass.
        EXPECT_TRUE(error == 1227 || error == 1044 || error == 1045 || error == 1142)
            << statement << ": " << error << " " << mysql_error(user.get());
    }
    // What the administrator does, the server's files aside, still works.
    const ServerHandle admin = loginAs(db, db.adminUser.toUtf8(), db.adminPassword.toUtf8());
    ASSERT_TRUE(admin);
    // Setting the log file to its current value shows the administrator keeps that right without
    // moving where the server writes.
    EXPECT_EQ(mysql_query(admin.get(), "set global general_log_file = @@global.general_log_file"), 0) << mysql_error(admin.get());
    // Even the administrator cannot write a file outside the server's files folder, and the file
    // must not exist afterwards.
    EXPECT_NE(mysql_query(admin.get(), "select 1 into outfile '/tmp/outside-the-files-folder.txt'"), 0);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/outside-the-files-folder.txt")));
}

TEST(PrivateServer, ThePublishedPasswordAndNoPasswordGetNobodyIn)
{
    REQUIRE_PRIVATE_DB(db);
    // Each of the four users with each of the two passwords must fail, eight logins in all,
    // including the empty user and the empty password.
    for (const QByteArray& user : {db.user.toUtf8(), db.adminUser.toUtf8(), QByteArray("root"), QByteArray()})
        for (const QByteArray& password : {QByteArray("winzelk"), QByteArray()})
            EXPECT_FALSE(loginAs(db, user, password)) << user.constData() << "/" << password.constData();
}

TEST(PrivateServer, TheServerIsNoRootsAndItsFolderAndPasswordsNoOneElses)
{
    REQUIRE_PRIVATE_DB(db);
    ASSERT_FALSE(db.socket.isEmpty());
    // The server's folder is the one holding its socket.
    const QString folder = QFileInfo(db.socket).absolutePath();
    struct stat folderInfo {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &folderInfo), 0);
    EXPECT_NE(folderInfo.st_uid, 0u) << "the server's folder is root's";
    // Only the owner may enter; masking with 07777 also catches setuid, setgid and sticky bits.
    EXPECT_EQ(folderInfo.st_mode & 07777, 0700u);
    // The server runs as the owner of its folder.
    const ServerHandle user = loginAs(db, db.user.toUtf8(), db.password.toUtf8());
    ASSERT_TRUE(user);
    ASSERT_EQ(mysql_query(user.get(), "select @@pid_file"), 0);
    MYSQL_RES* result = mysql_store_result(user.get());
    ASSERT_NE(result, nullptr);
    // The pid file's path comes from the running server itself, so the file checked is the one it
    // wrote.
    const QString pidFile = QString::fromUtf8(mysql_fetch_row(result)[0]);
    mysql_free_result(result);
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly)) << pidFile.toStdString();
    struct stat process {};
    // A /proc entry belongs to the process's user, so its owner tells which account the server
    // runs as.
    ASSERT_EQ(::stat(("/proc/" + pid.readAll().trimmed()).constData(), &process), 0);
    EXPECT_EQ(process.st_uid, folderInfo.st_uid);

    struct stat secrets {};
    ASSERT_EQ(::stat(WINZELK_DB_SECRETS, &secrets), 0);
    EXPECT_EQ(secrets.st_uid, ::getuid());
    // No group or other permission bits at all on the password file.
    EXPECT_EQ(secrets.st_mode & 0077, 0u);

    // Another account reaches neither the socket nor the passwords.
    const QByteArray socketPath = QFile::encodeName(db.socket);
    // Runs as another account and reports failures as bits, 1 for connecting to the socket and 2
    // for opening the passwords, so both are checked from one exit value.
    testsupport::OtherAccountProcess other([&socketPath] {
        int failures = 0;
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies one byte short of sun_path, so the zero-initialised address keeps its terminator.
        std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
        if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            failures |= 1;
        if (::open(WINZELK_DB_SECRETS, O_RDONLY | O_CLOEXEC) >= 0)
            failures |= 2;
        return failures;
    });
    // Without a second account the check cannot run, so the test is skipped rather than passed.
    if (!other.started())
        GTEST_SKIP() << "cannot run a process of another account: " << other.whyNot();
    const std::optional<int> failures = other.waitExit(testsupport::kDefaultWaitMs);
    ASSERT_TRUE(failures.has_value());
    EXPECT_EQ(*failures & 1, 0) << "another account connected to the socket";
    EXPECT_EQ(*failures & 2, 0) << "another account read the passwords";
}

} // namespace
