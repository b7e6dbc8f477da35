#pragma once

#include "platform/outcome.h"
#include "workstation/core/db/dbquery.h"

#include <QString>

#include <functional>
#include <optional>

namespace workstation {

class DbConnection;

// The list's remembered row, shared with the payment-type editor: the list comes
// back to it after every re-read.
int PaytypesRememberedRow();
void SetPaytypesRememberedRow(int row);

// What the payment-type list does, without its window: the list query, the order
// by significance kept as 1..n, moves and deletes.
class PaytypeList : public QObject {
    Q_OBJECT
public:
    // Move steps.
    static constexpr int kUp = -1;
    static constexpr int kDown = 1;
    static constexpr int kTop = -2;
    static constexpr int kBottom = 2;

    explicit PaytypeList(DbConnection& connection, QObject* parent = nullptr);

    DbQuery& Main() { return m_main; } // ZMain, the shown list

    // Opens the list and goes to the remembered row (clamped to the last row).
    void ReadPaytypes();
    // Refreshes the open list, or reads it when closed; then the remembered row.
    void RefreshList();
    // Each fails with the server's reason, the order then as it was.
    platform::Outcome UpdateSignificancePaytypes();
    platform::Outcome MovePaytypeTo(int step);
    // A move button: the move, the renumbering and the refresh.
    platform::Outcome Move(int step);
    // Renumbers and re-reads (the window's activation and administrator-mode switch).
    platform::Outcome FormActivate();

    struct Current {
        QString code;
        QString name;
    };
    // The current row's code and name; nullopt without a row or those fields.
    std::optional<Current> CurrentType() const;
    // "Удалить": asks `confirm` (text, caption) and deletes only the paytypes row.
    platform::Outcome DeleteCurrent(const std::function<bool(const QString& text, const QString& caption)>& confirm);

private:
    void openList(DbQuery& query);
    void goToRemembered(int remembered);

    DbConnection& m_connection;
    DbQuery m_main;
    DbQuery m_second; // ZQuery1
    DbQuery m_temp;   // ZQueryTemp
};

} // namespace workstation
