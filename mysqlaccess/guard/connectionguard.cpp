/*
 * Guards a client handle of the MySQL library in two ways: it picks the login methods by what the
 * server has proven, and it answers the library's LOCAL INFILE requests with four callbacks that
 * send a file only when the gate's current statement named it. expectFor must run before each
 * statement so that take compares the server's request with that statement's names. take then
 * clears them, so one statement gets at most one file. startRead allocates a LocalRead that
 * readPart, readError and endRead share through the library's state pointer, and endRead frees it.
 */
#include "mysqlaccess/guard/connectionguard.h"

#include "mysqlaccess/guard/localinfilename.h"
#include "platform/files.h"

#include <QFile>

#include <mysql.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace mysqlguard {

void LocalFileGate::expectFor(QByteArrayView statement)
{
    // The statement is parsed outside the lock. Names an earlier statement left untaken are
    // replaced, not kept.
    std::vector<QByteArray> names = localInfileNames(statement);
    std::lock_guard lock(m_mutex);
    m_names = std::move(names);
}

bool LocalFileGate::take(QByteArrayView requested)
{
    std::lock_guard lock(m_mutex);
    const bool named = std::find(m_names.begin(), m_names.end(), requested) != m_names.end();
    // The list is cleared whether or not the request matched, so a refused request also ends what
    // the statement may send.
    m_names.clear();
    return named;
}

namespace {

// One file the server asked for: open when it was the named one, else why not.
struct LocalRead {
    platform::OwnedFd fd{-1};
    QByteArray error;
};

// A state is handed back even on refusal, because readError reads its message and endRead frees
// it. A nonzero return makes the library ask readError for the reason.
int startRead(void** state, const char* filename, void* userdata)
{
    auto read = std::make_unique<LocalRead>();
    const QByteArray name(filename);
    auto* gate = static_cast<LocalFileGate*>(userdata);
    // Without a gate every request is refused.
    if (!gate || !gate->take(name)) {
        read->error = "The server asked for the file \"" + name + "\", which the statement did not name: it was not sent";
    } else {
        // Opened as the regular file the user named: a FIFO or device under the
        // name would hold the connection, a link in its place is not what was named.
        platform::RegularFile opened = platform::openRegularFile(QFile::decodeName(name), std::numeric_limits<qint64>::max());
        if (opened.ok())
            read->fd = std::move(opened.fd);
        else
            read->error = "The file \"" + name
                + "\" was not sent: " + (opened.missing ? QByteArray("there is no such file") : opened.refusal.text().toUtf8());
    }
    const bool refused = !read->error.isEmpty();
    *state = read.release();
    return refused ? 1 : 0;
}

// Returns the byte count, 0 at end of file, or -1 after keeping the reason for readError. A read
// cut short by a signal (EINTR) is tried again.
int readPart(void* state, char* buffer, unsigned size)
{
    auto* read = static_cast<LocalRead*>(state);
    for (;;) {
        const ssize_t got = ::read(read->fd.get(), buffer, size);
        if (got >= 0)
            return int(got);
        if (errno != EINTR) {
            read->error = "Reading the file failed: " + QByteArray(std::strerror(errno));
            return -1;
        }
    }
}

void endRead(void* state)
{
    // Takes back ownership of startRead's state so it is deleted here.
    std::unique_ptr<LocalRead> ended(static_cast<LocalRead*>(state));
}

// Copies at most size - 1 bytes and a terminator: with size 10, "Reading the file failed" keeps
// its first 9 bytes. A missing state or empty message gives the general text.
int readError(void* state, char* text, unsigned size)
{
    const auto* read = static_cast<const LocalRead*>(state);
    const QByteArray error = read && !read->error.isEmpty() ? read->error : QByteArray("The file was not sent");
    if (size > 0) {
        const size_t length = std::min<size_t>(size_t(error.size()), size - 1);
        std::memcpy(text, error.constData(), length);
        text[length] = '\0';
    }
    return int(kLocalFileRefused);
}

} // namespace

// The handler is installed on every handle. When the gate is null, startRead refuses each request.
void guardConnection(st_mysql* handle, LocalFileGate* gate, ServerProof proof)
{
    // Verified TLS makes TLS and the certificate check mandatory. Any other proof limits logins to
    // kHashedLoginMethods.
    if (proof == ServerProof::VerifiedTls) {
        const my_bool on = 1;
        mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &on);
        mysql_options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    } else {
        mysql_options(handle, MARIADB_OPT_RESTRICTED_AUTH, kHashedLoginMethods);
    }
    mysql_set_local_infile_handler(handle, startRead, readPart, endRead, readError, gate);
}

} // namespace mysqlguard
