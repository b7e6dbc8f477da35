// A module program for the end-to-end tests: copied into an installation under
// names like "fakemod3", it records its start (and, given the hub's port, every
// command it receives) in the file named by WINZELK_FAKE_MODULE_LOG, registers
// with the hub as the module id its name ends with (only a hub of its own account),
// and ends on command 103.
#include "common/hubtrust/hubtrust.h"
#include "testsupport/hubtestclient.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int kCloseCommand = 103;
constexpr auto kLifetime = std::chrono::seconds(60);

void record(const std::string& line)
{
    const char* path = std::getenv("WINZELK_FAKE_MODULE_LOG");
    if (!path)
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

} // namespace

int main(int, char** argv)
{
    std::string name = argv[0];
    name = name.substr(name.find_last_of('/') + 1);
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    const int id = digits < name.size() ? std::atoi(name.c_str() + digits) : 0;
    record(name + " start");

    const char* port = std::getenv("WINZELK_FAKE_MODULE_PORT");
    testsupport::HubTestClient hub;
    if (!port || id <= 0 || !hub.connectTo(std::atoi(port)))
        return 0;
    // Registers with the installation's hub only, as the real module programs do.
    if (const common::HubTrust trust = common::checkHub(hub.socketHandle()); !trust.trusted()) {
        record(name + " refused: " + trust.refusal.toStdString());
        return 0;
    }
    if (!hub.registerAs(id))
        return 0;
    const auto end = std::chrono::steady_clock::now() + kLifetime;
    while (std::chrono::steady_clock::now() < end) {
        const auto packet = hub.receive(200);
        if (!packet) {
            if (hub.waitClosed(0))
                return 0; // the hub has gone
            continue;
        }
        record(name + " " + std::to_string(packet->command()));
        if (packet->command() == kCloseCommand)
            return 0;
    }
    return 0;
}
