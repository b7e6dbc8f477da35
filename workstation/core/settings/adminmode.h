#pragma once

#include <QString>

#include <atomic>

namespace platform {
class UiService;
}

namespace workstation {

class DbQuery;
class DbStatementMonitor;

// The password entry of the switch (the enter dialog in the program).
class AdminPasswordPrompt {
public:
    virtual ~AdminPasswordPrompt() = default;
    // True when the right password was entered, false when cancelled.
    virtual bool enterPassword(const QString& adminPassword) = 0;
};

// Administrator mode of the workstation: off at every start, switched on with the
// workplace's administrator password; the main window owns one.
class AdminMode {
public:
    // Read by the hub thread too (its answer to a module's question).
    bool active() const { return m_active.load(); }
    const QString& password() const { return m_password; }

    // The plain password; an empty one lets an empty entry in (a new workplace's
    // first password is set that way).
    void setPassword(const QString& plain) { m_password = plain; }
    // From column `admin_password` of the workplace row.
    void setStoredPassword(const QString& cipherLetters);
    // Exact, character for character.
    bool accepts(const QString& typed) const { return typed == m_password; }

    // Off: turns it off. On: asks for the password and turns it on when given.
    // Shows the box of the new state and switches the statement monitor with it.
    // True when the mode changed.
    bool Switch(platform::UiService& ui, AdminPasswordPrompt& prompt, DbStatementMonitor* monitor);

    // Keeps the new password and stores it encrypted in the workplace row (run
    // directly on the query). Throws DbError when the update fails; the password
    // in memory is already changed then.
    void ChangePassword(const QString& newPassword, DbQuery& workplaceQuery, int depart, int number);
    static QString passwordUpdateSql(const QString& newPassword, int depart, int number);

private:
    std::atomic<bool> m_active{false};
    QString m_password;
};

} // namespace workstation
