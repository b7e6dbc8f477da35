// The MariaDB client library is opened at the first call into it, not with the
// program: with the TLS libraries it brings it is the heaviest library to load,
// and a program shows its first window long before it connects (Quarim not until
// the user logs in). Each function the programs call is defined here under its
// own name, hidden to other libraries, and goes on to the library's own.

#include "platform/processstate.h"
#include "platform/standardstreams/standardstreams.h"

#include <mysql.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

// Not inlined, so the library's one load by name stays in this function wherever the
// compiler would have folded it.
[[gnu::noinline]] void* clientLibrary()
{
    // Global, as when linked: the library's own plug-ins (authentication) look for
    // its functions there.
    WINZELK_PROCESS_STATE("the client library, loaded once for the process as the linker would")
    static void* const handle = [] {
        // The static's initializer runs once even when threads call in together, so the library is
        // opened a single time and every later call returns the same handle; RTLD_NOW binds all
        // the library's symbols at load, so an unresolvable dependency fails here, where it is
        // reported, rather than at some later call.
        void* opened = dlopen("libmariadb.so.3", RTLD_NOW | RTLD_GLOBAL);
        if (!opened) {
            // dlerror says why dlopen failed; the wrappers return whatever the library returns and
            // have no error path of their own, so a load failure is written out and ends the
            // process.
            platform::writeStandardLine(platform::StandardStream::Error, dlerror());
            std::abort();
        }
        return opened;
    }();
    return handle;
}

// Function is the wrapper's own pointer type, so the library's symbol is called through the
// signature mysql.h declares; dlsym carries no type, and the cast takes it from the header alone.
template<typename Function>
Function resolve(const char* name)
{
    // dlsym on this handle searches the client library and the libraries it loaded, not the
    // program, so the name finds the library's function and not the same-named wrapper that is
    // asking.
    void* found = dlsym(clientLibrary(), name);
    if (!found) {
        // A name the installed library lacks ends the process at the first call of that one
        // function, not at load, with a line such as "libmariadb.so.3: mysql_info not found".
        platform::writeStandardLine(platform::StandardStream::Error, std::string("libmariadb.so.3: ") + name + " not found");
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

} // namespace

// Resolved once, at its first call.
#define WINZELK_CLIENT_CALL(name, arguments)                                                                                     \
    static const auto real = resolve<decltype(&name)>(#name);                                                                    \
    return real arguments

extern "C" {

// Each wrapper keeps its own static pointer, so the first call of each function pays one dlsym and
// later calls go straight through; whichever wrapper is called first also opens the library.
MYSQL* STDCALL mysql_init(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_init, (mysql));
}
// mysql.h defines mysql_library_init as this name, so a program calling that macro also comes
// through here.
int STDCALL mysql_server_init(int argc, char** argv, char** groups)
{
    WINZELK_CLIENT_CALL(mysql_server_init, (argc, argv, groups));
}
// Per-thread setup and teardown are forwarded like any other call, so a thread's mysql_thread_init
// may itself be what loads the library.
my_bool STDCALL mysql_thread_init(void)
{
    WINZELK_CLIENT_CALL(mysql_thread_init, ());
}
void STDCALL mysql_thread_end(void)
{
    WINZELK_CLIENT_CALL(mysql_thread_end, ());
}
int STDCALL mysql_options(MYSQL* mysql, enum mysql_option option, const void* arg)
{
    WINZELK_CLIENT_CALL(mysql_options, (mysql, option, arg));
}
// The four callbacks and userdata are passed on unchanged; the library calls them later, while a
// LOAD DATA LOCAL INFILE statement runs.
void STDCALL mysql_set_local_infile_handler(MYSQL* mysql, int (*local_infile_init)(void**, const char*, void*),
                                            int (*local_infile_read)(void*, char*, unsigned int), void (*local_infile_end)(void*),
                                            int (*local_infile_error)(void*, char*, unsigned int), void* userdata)
{
    WINZELK_CLIENT_CALL(mysql_set_local_infile_handler,
                        (mysql, local_infile_init, local_infile_read, local_infile_end, local_infile_error, userdata));
}
MYSQL* STDCALL mysql_real_connect(MYSQL* mysql, const char* host, const char* user, const char* passwd, const char* db,
                                  unsigned int port, const char* unix_socket, unsigned long clientflag)
{
    WINZELK_CLIENT_CALL(mysql_real_connect, (mysql, host, user, passwd, db, port, unix_socket, clientflag));
}
void STDCALL mysql_close(MYSQL* sock)
{
    WINZELK_CLIENT_CALL(mysql_close, (sock));
}
int STDCALL mysql_select_db(MYSQL* mysql, const char* db)
{
    WINZELK_CLIENT_CALL(mysql_select_db, (mysql, db));
}
int STDCALL mysql_refresh(MYSQL* mysql, unsigned int refresh_options)
{
    WINZELK_CLIENT_CALL(mysql_refresh, (mysql, refresh_options));
}
int STDCALL mysql_real_query(MYSQL* mysql, const char* q, unsigned long length)
{
    WINZELK_CLIENT_CALL(mysql_real_query, (mysql, q, length));
}
// The non-blocking pair: _start begins the connect and returns the socket events to wait for, 0
// once finished with the result in *ret; _cont is called with the events that occurred until it
// also returns 0. mysql_get_timeout_value_ms gives the wait limit when the status asks for a
// timeout.
int STDCALL mysql_real_connect_start(MYSQL** ret, MYSQL* mysql, const char* host, const char* user, const char* passwd,
                                     const char* db, unsigned int port, const char* unix_socket, unsigned long clientflag)
{
    WINZELK_CLIENT_CALL(mysql_real_connect_start, (ret, mysql, host, user, passwd, db, port, unix_socket, clientflag));
}
int STDCALL mysql_real_connect_cont(MYSQL** ret, MYSQL* mysql, int status)
{
    WINZELK_CLIENT_CALL(mysql_real_connect_cont, (ret, mysql, status));
}
int STDCALL mysql_real_query_start(int* ret, MYSQL* mysql, const char* q, unsigned long length)
{
    WINZELK_CLIENT_CALL(mysql_real_query_start, (ret, mysql, q, length));
}
int STDCALL mysql_real_query_cont(int* ret, MYSQL* mysql, int status)
{
    WINZELK_CLIENT_CALL(mysql_real_query_cont, (ret, mysql, status));
}
unsigned int STDCALL mysql_get_timeout_value_ms(const MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_get_timeout_value_ms, (mysql));
}
// Returns 0 while another result of a multi-statement query follows, -1 when none is left and
// above 0 on an error.
int STDCALL mysql_next_result(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_next_result, (mysql));
}
MYSQL_RES* STDCALL mysql_store_result(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_store_result, (mysql));
}
// Rows arrive only as mysql_fetch_row reads them, so the connection takes no other command until
// the result has been read to its end and freed.
MYSQL_RES* STDCALL mysql_use_result(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_use_result, (mysql));
}
void STDCALL mysql_free_result(MYSQL_RES* result)
{
    WINZELK_CLIENT_CALL(mysql_free_result, (result));
}
MYSQL_ROW STDCALL mysql_fetch_row(MYSQL_RES* result)
{
    WINZELK_CLIENT_CALL(mysql_fetch_row, (result));
}
// The lengths belong to the row last fetched from this result and are needed for values holding
// zero bytes; they mean something only after mysql_fetch_row has returned a row.
unsigned long* STDCALL mysql_fetch_lengths(MYSQL_RES* result)
{
    WINZELK_CLIENT_CALL(mysql_fetch_lengths, (result));
}
MYSQL_FIELD* STDCALL mysql_fetch_field(MYSQL_RES* result)
{
    WINZELK_CLIENT_CALL(mysql_fetch_field, (result));
}
MYSQL_FIELD* STDCALL mysql_fetch_fields(MYSQL_RES* res)
{
    WINZELK_CLIENT_CALL(mysql_fetch_fields, (res));
}
unsigned int STDCALL mysql_num_fields(MYSQL_RES* res)
{
    WINZELK_CLIENT_CALL(mysql_num_fields, (res));
}
my_ulonglong STDCALL mysql_num_rows(MYSQL_RES* res)
{
    WINZELK_CLIENT_CALL(mysql_num_rows, (res));
}
unsigned int STDCALL mysql_field_count(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_field_count, (mysql));
}
my_ulonglong STDCALL mysql_affected_rows(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_affected_rows, (mysql));
}
my_ulonglong STDCALL mysql_insert_id(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_insert_id, (mysql));
}
const char* STDCALL mysql_info(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_info, (mysql));
}
unsigned int STDCALL mysql_warning_count(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_warning_count, (mysql));
}
unsigned int STDCALL mysql_errno(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_errno, (mysql));
}
const char* STDCALL mysql_error(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_error, (mysql));
}
// With no connection this escapes for no particular character set, while mysql_real_escape_string
// uses the connection's; both need a target of at least 2*length+1 bytes and return the length
// written, without the closing zero.
unsigned long STDCALL mysql_escape_string(char* to, const char* from, unsigned long from_length)
{
    WINZELK_CLIENT_CALL(mysql_escape_string, (to, from, from_length));
}
unsigned long STDCALL mysql_real_escape_string(MYSQL* mysql, char* to, const char* from, unsigned long length)
{
    WINZELK_CLIENT_CALL(mysql_real_escape_string, (mysql, to, from, length));
}
unsigned long STDCALL mysql_thread_id(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_thread_id, (mysql));
}
my_socket STDCALL mysql_get_socket(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_get_socket, (mysql));
}
const char* STDCALL mysql_get_client_info(void)
{
    WINZELK_CLIENT_CALL(mysql_get_client_info, ());
}
char* STDCALL mysql_get_host_info(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_get_host_info, (mysql));
}
unsigned int STDCALL mysql_get_proto_info(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_get_proto_info, (mysql));
}
char* STDCALL mysql_get_server_info(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_get_server_info, (mysql));
}
unsigned long STDCALL mysql_get_server_version(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_get_server_version, (mysql));
}
const char* STDCALL mysql_get_ssl_cipher(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_get_ssl_cipher, (mysql));
}
MYSQL_STMT* STDCALL mysql_stmt_init(MYSQL* mysql)
{
    WINZELK_CLIENT_CALL(mysql_stmt_init, (mysql));
}
int STDCALL mysql_stmt_prepare(MYSQL_STMT* stmt, const char* query, unsigned long length)
{
    WINZELK_CLIENT_CALL(mysql_stmt_prepare, (stmt, query, length));
}
unsigned long STDCALL mysql_stmt_param_count(MYSQL_STMT* stmt)
{
    WINZELK_CLIENT_CALL(mysql_stmt_param_count, (stmt));
}
int STDCALL mysql_stmt_execute(MYSQL_STMT* stmt)
{
    WINZELK_CLIENT_CALL(mysql_stmt_execute, (stmt));
}
// A MariaDB-only call that prepares and executes in one round trip; a library without it ends the
// process at this function's first call.
int STDCALL mariadb_stmt_execute_direct(MYSQL_STMT* stmt, const char* stmt_str, size_t length)
{
    WINZELK_CLIENT_CALL(mariadb_stmt_execute_direct, (stmt, stmt_str, length));
}
MYSQL_RES* STDCALL mysql_stmt_result_metadata(MYSQL_STMT* stmt)
{
    WINZELK_CLIENT_CALL(mysql_stmt_result_metadata, (stmt));
}
my_bool STDCALL mysql_stmt_bind_result(MYSQL_STMT* stmt, MYSQL_BIND* bnd)
{
    WINZELK_CLIENT_CALL(mysql_stmt_bind_result, (stmt, bnd));
}
int STDCALL mysql_stmt_fetch(MYSQL_STMT* stmt)
{
    WINZELK_CLIENT_CALL(mysql_stmt_fetch, (stmt));
}
int STDCALL mysql_stmt_fetch_column(MYSQL_STMT* stmt, MYSQL_BIND* bind_arg, unsigned int column, unsigned long offset)
{
    WINZELK_CLIENT_CALL(mysql_stmt_fetch_column, (stmt, bind_arg, column, offset));
}
unsigned int STDCALL mysql_stmt_errno(MYSQL_STMT* stmt)
{
    WINZELK_CLIENT_CALL(mysql_stmt_errno, (stmt));
}
const char* STDCALL mysql_stmt_error(MYSQL_STMT* stmt)
{
    WINZELK_CLIENT_CALL(mysql_stmt_error, (stmt));
}
my_bool STDCALL mysql_stmt_close(MYSQL_STMT* stmt)
{
    WINZELK_CLIENT_CALL(mysql_stmt_close, (stmt));
}
my_bool STDCALL mysql_stmt_bind_param(MYSQL_STMT* stmt, MYSQL_BIND* bnd)
{
    WINZELK_CLIENT_CALL(mysql_stmt_bind_param, (stmt, bnd));
}
my_bool STDCALL mysql_stmt_send_long_data(MYSQL_STMT* stmt, unsigned int param_number, const char* data, unsigned long length)
{
    WINZELK_CLIENT_CALL(mysql_stmt_send_long_data, (stmt, param_number, data, length));
}
my_ulonglong STDCALL mysql_stmt_affected_rows(MYSQL_STMT* stmt)
{
    WINZELK_CLIENT_CALL(mysql_stmt_affected_rows, (stmt));
}

} // extern "C"
