/*
 * Keeps the payment-type list's grid query and its order by significance. m_main is the shown
 * list. openList loads the shared list query into m_main or into m_second, which MovePaytypeTo
 * opens fresh to find the neighbour or end row. m_temp runs the renumbering and the deletes. Every
 * change ends in RefreshList, which returns to the remembered row: a file-wide value that the
 * row-changed signal of m_main keeps up to date and that each step saves before the cursor moves.
 */
#include "workstation/config/paytypes/paytypelist.h"

#include "workstation/config/paytypes/paytypesql.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbshell.h"

#include <algorithm>

namespace workstation {

namespace {

// Starts at 0, which goToRemembered clamps to the first row.
int s_rememberedRow = 0;

} // namespace

int PaytypesRememberedRow()
{
    return s_rememberedRow;
}

void SetPaytypesRememberedRow(int row)
{
    s_rememberedRow = row;
}

PaytypeList::PaytypeList(DbConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_main(&connection)
    , m_second(&connection)
    , m_temp(&connection)
{
    // Row 0 is treated as no current row, as in CurrentType, so an empty or closed list never
    // overwrites the remembered row.
    connect(&m_main, &DbQuery::currentRowChanged, this, [this] {
        if (m_main.recNo() > 0)
            SetPaytypesRememberedRow(m_main.recNo());
    });
}

void PaytypeList::openList(DbQuery& query)
{
    // Closing first lets the same query be reopened for a fresh result; callers check active()
    // afterwards instead of getting a result from here.
    query.close();
    query.setSql(kPaytypeListQuery);
    try {
        query.open();
    } catch (const DbError&) {
        // The grid stays empty; the list says nothing about it.
    }
}

void PaytypeList::goToRemembered(int remembered)
{
    // Stored before the checks, so an inactive or empty list still keeps the wanted row for the
    // next read.
    SetPaytypesRememberedRow(remembered);
    if (!m_main.active() || m_main.isEmpty())
        return;
    // The list is not empty here, so the range 1..recordCount is valid: remembered 5 with 3 rows
    // goes to row 3, and remembered 0 goes to row 1.
    const int row = std::clamp(PaytypesRememberedRow(), 1, m_main.recordCount());
    SetPaytypesRememberedRow(row);
    m_main.setRecNo(row);
}

void PaytypeList::ReadPaytypes()
{
    // Opening scrolls to the first row; the remembered one wins.
    const int remembered = PaytypesRememberedRow();
    openList(m_main);
    goToRemembered(remembered);
}

void PaytypeList::RefreshList()
{
    if (!m_main.active()) {
        ReadPaytypes();
        return;
    }
    // Taken before the refresh, whose cursor moves would otherwise reach the remembered row
    // through the signal.
    const int remembered = PaytypesRememberedRow();
    try {
        m_main.refresh();
    } catch (const DbError&) {
        // A failed refresh puts back the remembered row and skips the cursor move.
        SetPaytypesRememberedRow(remembered);
        return;
    }
    goToRemembered(remembered);
}

platform::Outcome PaytypeList::UpdateSignificancePaytypes()
{
    // Each on its own: the temporary table lives on this connection only. A
    // failing one leaves the order as it was, so the rest are not run.
    for (const QString& statement : RenumberSignificanceStatements()) {
        // Any non-zero result stops the run and reports the server's last error.
        if (DbExecSQL(&m_temp, statement, 0, 0) != 0)
            return platform::Outcome::failed(DbLastError);
    }
    return {};
}

platform::Outcome PaytypeList::MovePaytypeTo(int step)
{
    // The moved type is the shown list's current row; m_second is opened on its own so the
    // neighbour can be read without moving the shown cursor.
    const int row = m_main.recNo();
    openList(m_second);
    if (!m_second.active())
        return {};
    m_second.setRecNo(row);
    // Row 0 (no current row), step 0, or an inactive m_second each end as a no-op that still
    // reports success.
    if (row == 0 || step == 0)
        return {};
    int error = 0;
    const int code1 = DbGetInt(&m_main, QStringLiteral("code"), &error);
    const int significance1 = DbGetInt(&m_main, QStringLiteral("significance"), &error);
    // Both reads share one error flag; a failed read ends the move as a successful no-op.
    if (error)
        return {};
    switch (step) {
    case kUp:
        // If the cursor cannot move (kUp on the first row, kDown on the last), the tests show the
        // order unchanged.
        m_second.prior();
        break;
    case kTop:
        m_second.first();
        break;
    case kDown:
        m_second.next();
        break;
    case kBottom:
        m_second.last();
        break;
    default:
        return {};
    }
    const int code2 = DbGetInt(&m_second, QStringLiteral("code"), &error);
    const int significance2 = DbGetInt(&m_second, QStringLiteral("significance"), &error);
    if (error)
        return {};
    // The cursor's new row is where the moved type ends up, so the refresh lands on it; it is set
    // back to row if the update fails.
    SetPaytypesRememberedRow(m_second.recNo());
    // The swap is one statement: half of it would leave two types on one place.
    const QString sql = step == kUp || step == kDown
        ? QStringLiteral("update paytypes set significance = if(code = %1, %2, %3) where code in (%1, %4)")
              .arg(code2)
              .arg(significance1)
              .arg(significance2)
              .arg(code1)
        : QStringLiteral("update paytypes set significance = %1 where code = %2")
              .arg(step == kTop ? significance2 + 1 : significance2 - 1)
              .arg(code1);
    // kTop sets one more than the first row's significance and kBottom one less than the last
    // row's (a top of 4 gives 5); the renumbering that Move runs next brings them back to 1..n.
    if (DbExecSQL(&m_second, sql, 0, 0) != 0) {
        SetPaytypesRememberedRow(row);
        return platform::Outcome::failed(DbLastError);
    }
    return {};
}

platform::Outcome PaytypeList::Move(int step)
{
    // The renumbering runs only after a successful move; the refresh runs either way, and the
    // first failure is returned.
    platform::Outcome moved = MovePaytypeTo(step);
    if (moved.ok())
        moved = UpdateSignificancePaytypes();
    RefreshList();
    return moved;
}

platform::Outcome PaytypeList::FormActivate()
{
    platform::Outcome renumbered = UpdateSignificancePaytypes();
    RefreshList();
    return renumbered;
}

std::optional<PaytypeList::Current> PaytypeList::CurrentType() const
{
    // A closed list, no current row, or a result without code and name all give nullopt, so
    // callers never read missing fields.
    if (!m_main.active() || m_main.recNo() == 0 || m_main.fieldIndex(QStringLiteral("code")) < 0
        || m_main.fieldIndex(QStringLiteral("name")) < 0)
        return std::nullopt;
    return Current{m_main.value(QStringLiteral("code")), m_main.value(QStringLiteral("name"))};
}

platform::Outcome PaytypeList::DeleteCurrent(const std::function<bool(const QString&, const QString&)>& confirm)
{
    // Remembered first, so the refresh clamps it afterwards: deleting the last row lands the
    // cursor on the new last one.
    SetPaytypesRememberedRow(m_main.recNo());
    const auto current = CurrentType();
    if (!current)
        return {};
    const QString text
        = QStringLiteral("Код № ") + current->code + QStringLiteral("   Наимен= '") + current->name + QStringLiteral("'");
    if (!confirm(text, QStringLiteral("Удалить запись ?")))
        return {};
    // The code came from the list; still, only a number goes into the statement.
    const auto code = ReadWholeNumber(current->code);
    // A code that is not a whole number deletes nothing and reports success.
    if (!code)
        return {};
    platform::Outcome deleted;
    // Only the paytypes row goes; nominals with its code and sub-types naming it as parent stay,
    // as the tests check.
    if (DbExecSQL(&m_temp, QStringLiteral("delete from paytypes where code = ") + QString::number(*code), 0, 0) != 0)
        deleted = platform::Outcome::failed(DbLastError);
    // The list is re-read whether or not the delete worked.
    RefreshList();
    return deleted;
}

} // namespace workstation
