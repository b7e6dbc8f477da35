#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace vorlink {

// One dial-up or VPN connection that the channel brings up before it connects by
// TCP and takes down outside the configured hours. Used by the channel thread only.
class VpnControl {
public:
    virtual ~VpnControl() = default;
    virtual void SetParams(const QString& entry, const QString& user, const QString& password) = 0;
    // Dials the entry, hanging up a held connection first; true when it came up.
    virtual bool Dial() = 0;
    // Whether the own entry is connected; a connection of the same entry made by
    // another program is adopted, a dropped one is hung up and forgotten.
    virtual bool IsUp() = 0;
    // Whether a connection of another entry is active.
    virtual bool OtherActive() = 0;
    virtual void HangUp() = 0;
    // The text of the last failure.
    virtual QString GetErrorText() const = 0;
    // The entries that can be dialled; false when they cannot be listed.
    virtual bool ListEntries(QStringList& entries)
    {
        entries.clear();
        return false;
    }
};

// Where no dial-up back end exists: every dial fails with the code -1.
class NoVpnControl final : public VpnControl {
public:
    void SetParams(const QString&, const QString&, const QString&) override {}
    bool Dial() override { return false; }
    bool IsUp() override { return false; }
    bool OtherActive() override { return false; }
    void HangUp() override {}
    QString GetErrorText() const override { return QStringLiteral("Undefined RAS Error (-1)."); }
};

} // namespace vorlink
