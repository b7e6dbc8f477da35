#include "workstation/telegrams/services/tlgworkplace.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"

namespace workstation {

int TlgPayTypeCode = 0;
int PayTlgId = 0;

namespace {

TlgWorkplace g_workplace;
bool g_tlgDatabaseAbsent = false;

} // namespace

const TlgWorkplace& TlgWorkplaceSettings()
{
    return g_workplace;
}

bool TlgDatabaseAbsent()
{
    return g_tlgDatabaseAbsent;
}

void SetTlgDatabaseAbsent(bool absent)
{
    g_tlgDatabaseAbsent = absent;
}

void LoadTlgWorkplace(bool withTown, const TlgWorkplaceSource& source, TlgWorkplaceHost& host)
{
    if (source.tlgDatabaseName.isEmpty() || !source.connection || !source.query) {
        host.SetTlgMenuEnabled(false);
        return;
    }
    try {
        source.connection->connect();
    } catch (const DbError&) {
        g_tlgDatabaseAbsent = true;
        host.SetTlgMenuEnabled(false);
        return;
    }
    host.SetTlgMenuEnabled(true);

    DbQuery& q = *source.query;
    const QString sql = QStringLiteral("select * from tlg_workplace where wp_depart =") + QString::number(source.depart)
        + QStringLiteral(" and wp_number = ") + QString::number(source.number);
    if (DbExecSQL(&q, sql, 1, 1) != 0)
        return;
    if (q.isEmpty()) {
        host.SetStatusText(QStringLiteral("Нет поля в tlg_workplace для РМ"));
        return;
    }
    q.first();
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
        w.fromTown = g_workplace.fromTown;
        w.fromIndex = g_workplace.fromIndex;
    }
    TlgPayTypeCode = DbGetInt(&q, QStringLiteral("tlg_pay_type_code"));
    w.mIndex = DbGetString(&q, QStringLiteral("m_index"));
    g_workplace = w;
    if (TlgPayTypeCode <= 0)
        host.SetStatusText(QStringLiteral("Не задан код платежей для ТЛГ"));
}

} // namespace workstation
