/*
 * Loads and saves this workplace's row of tlg_workplace, selected by depart and number.
 * LoadTlgWorkplace connects the telegram database and enables the host's telegram menu only when
 * that works. It then reads the row into state.settings and passes the pay-type code to the
 * optional payment handoff. SaveStencils updates the four stencil columns, then calls
 * LoadTlgWorkplace without the town, so the sender data already in memory survives the reload.
 */
#include "workstation/telegrams/services/tlgworkplace.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/telegrams/record/tlgrecord.h"
#include "workstation/telegrams/services/tlgsql.h"

#include "platform/uiservice.h"

namespace workstation {

bool SaveStencils(platform::UiService& ui, const TlgStencilTexts& stencils, DbQuery& query, const TlgWorkplaceSource& source,
                  TlgWorkplaceHost& host, const QString& messageCaption, TlgWorkplaceState& state)
{
    // Memory is updated before the SQL runs, so the edited stencils stay in use even if the update
    // fails.
    TlgWorkplace& kept = state.settings;
    kept.headlineStencil = stencils.headline;
    kept.mtlgHeadStencil = stencils.mtlgHead;
    kept.tlgFileStencil = stencils.file;
    kept.mtlgFileStencil = stencils.mtlgFile;
    // As hex literals: a stencil may hold quotes and backslashes.
    const QString sql = QStringLiteral("update ") + kFixedTlgDatabase + QStringLiteral(".tlg_workplace set headline_stencil = ")
        + ToSqlHexText(stencils.headline) + QStringLiteral(", mtlg_head_stencil=") + ToSqlHexText(stencils.mtlgHead)
        + QStringLiteral(", tlg_file_stencil=") + ToSqlHexText(stencils.file) + QStringLiteral(", mtlg_file_stencil=")
        + ToSqlHexText(stencils.mtlgFile) + QStringLiteral(" where wp_depart =") + QString::number(source.depart)
        + QStringLiteral(" and wp_number = ") + QString::number(source.number);
    // A non-zero result is a failure; the third argument 0 runs the update without opening a
    // result set.
    if (DbExecSQL(&query, sql, 0, 1) != 0) {
        ui.messageBox(messageCaption, QStringLiteral("Ошибка! Не удалось обновить шаблоны заголовка"), platform::MsgIcon::None,
                      platform::MsgOk);
        return false;
    }
    // withTown false copies fromTown and fromIndex from the current state instead of reading them,
    // so the sender kept in memory is unchanged by the reload.
    LoadTlgWorkplace(false, source, host, state);
    return true;
}

void LoadTlgWorkplace(bool withTown, const TlgWorkplaceSource& source, TlgWorkplaceHost& host, TlgWorkplaceState& state)
{
    // Without a database name, a connection or a query, the menu is disabled and the state is left
    // untouched; databaseAbsent is not set here.
    if (source.tlgDatabaseName.isEmpty() || !source.connection || !source.query) {
        host.SetTlgMenuEnabled(false);
        return;
    }
    try {
        source.connection->connect();
    } catch (const DbError&) {
        // Only a failed connect marks the database absent, which is what blocks the folder scans.
        state.databaseAbsent = true;
        host.SetTlgMenuEnabled(false);
        return;
    }
    host.SetTlgMenuEnabled(true);

    DbQuery& q = *source.query;
    const QString sql = QStringLiteral("select * from tlg_workplace where wp_depart =") + QString::number(source.depart)
        + QStringLiteral(" and wp_number = ") + QString::number(source.number);
    // A failed select leaves the menu enabled and the previous settings in place.
    if (DbExecSQL(&q, sql, 1, 1) != 0)
        return;
    if (q.isEmpty()) {
        host.SetStatusText(QStringLiteral("Нет поля в tlg_workplace для РМ"));
        return;
    }
    // If several rows match, only the first is used.
    q.first();
    // The row is built in a local struct and assigned in one step, so the state never holds a
    // half-read row.
    TlgWorkplace w;
    w.headlineStencil = DbGetString(&q, QStringLiteral("headline_stencil"));
    w.mtlgHeadStencil = DbGetString(&q, QStringLiteral("mtlg_head_stencil"));
    w.tlgFileStencil = DbGetString(&q, QStringLiteral("tlg_file_stencil"));
    w.perevodFileStencil = DbGetString(&q, QStringLiteral("perevod_file_stencil"));
    w.mtlgFileStencil = DbGetString(&q, QStringLiteral("mtlg_file_stencil"));
    w.tlgCopyStencil = DbGetString(&q, QStringLiteral("tlg_copy_stencil"));
    if (withTown) {
        w.fromTown = DbGetString(&q, QStringLiteral("from_town"));
        w.fromIndex = DbGetString(&q, QStringLiteral("from_index"));
    } else {
        w.fromTown = state.settings.fromTown;
        w.fromIndex = state.settings.fromIndex;
    }
    const int payTypeCode = DbGetInt(&q, QStringLiteral("tlg_pay_type_code"));
    // The handoff is optional; without it the code is still checked below but goes nowhere else.
    if (source.handoff)
        source.handoff->TlgPayTypeCode = payTypeCode;
    w.mIndex = DbGetString(&q, QStringLiteral("m_index"));
    w.payTypeCodeM = DbGetInt(&q, QStringLiteral("tlg_pay_type_code_m"));
    w.crsIndex = DbGetInt(&q, QStringLiteral("crs_index"));
    state.settings = w;
    // A zero or negative code is still handed off; it only adds a warning to the status text.
    if (payTypeCode <= 0)
        host.SetStatusText(QStringLiteral("Не задан код платежей для ТЛГ"));
}

} // namespace workstation
