#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <mutex>
#include <vector>

struct st_mysql;

namespace mysqlguard {

// The login methods a connection answers unless it has verified the server: each
// sends the server only a proof made from the password and the server's own random
// challenge. Left out are the clear-text method and the PAM dialog, which send the
// password itself, and sha256_password and caching_sha2_password, whose full
// login over a connection without verified TLS encrypts the password with
// whatever public key the server sends, its own.
inline constexpr char kHashedLoginMethods[] = "mysql_native_password,client_ed25519";

// What a connection knows of the server before it logs in.
enum class ServerProof {
    None,
    // TLS with the server's certificate verified against the system's authorities
    // and its name: refused before the login when the server offers no TLS (the
    // client library checks only that before it answers the greeting) or cannot
    // prove it is the server named; past that, every login method may answer.
    VerifiedTls,
};

// The client library's code for a file it did not send.
inline constexpr unsigned kLocalFileRefused = 2000;

// The file a server may ask one connection for: only the one the statement being
// run named, and that once. Any other request is refused with its reason as the
// statement's error, so the user who ran it is told.
class LocalFileGate {
public:
    // Before each statement the connection sends.
    void expectFor(QByteArrayView statement);
    // Whether `requested` is a name of the file the statement named; nothing more
    // is then expected until the next statement.
    [[nodiscard]] bool take(QByteArrayView requested);

private:
    std::mutex m_mutex; // the library asks on whichever thread runs the statement
    std::vector<QByteArray> m_names;
};

// Sets up a handle before it connects, for every connection of every program:
// only the hashed login methods unless the server is proven, and a file sent only
// through `gate` (none at all without one). The gate outlives the handle.
void guardConnection(st_mysql* handle, LocalFileGate* gate, ServerProof proof = ServerProof::None);

} // namespace mysqlguard
