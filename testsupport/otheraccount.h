#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// A process of another account on this machine, as an attacker has one: a child
// forked from the test that has dropped to nobody's user and group before it runs
// `work`. Only root can switch; where the test cannot, whyNot() says so and the test
// skips visibly (never passes). The child does its work with plain system calls:
// `work` must not touch the test's objects, its threads' locks or its framework.
class OtherAccountProcess {
public:
    // `work`'s return is the child's exit code.
    explicit OtherAccountProcess(const std::function<int()>& work);
    ~OtherAccountProcess(); // kills the child if it still runs, and reaps it
    OtherAccountProcess(const OtherAccountProcess&) = delete;
    OtherAccountProcess& operator=(const OtherAccountProcess&) = delete;

    // Runs under the other account: false with whyNot() when it could not start or switch.
    bool started() const { return m_whyNot.empty(); }
    const std::string& whyNot() const { return m_whyNot; }
    uid_t uid() const { return m_uid; }
    pid_t pid() const { return m_pid; }
    // The child's exit code once it has ended, within the wait; nothing when it has
    // not (it is then killed) or died of a signal.
    std::optional<int> waitExit(int waitMs);

private:
    pid_t m_pid = -1;
    uid_t m_uid = 0;
    std::string m_whyNot;
};

} // namespace testsupport
