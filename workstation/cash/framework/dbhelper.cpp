/*
 * Keeps a query and a logger for subclasses, plus the last error as a text, a code and a second
 * text. A new helper starts with no error: code 0 and empty texts.
 */
#include "workstation/cash/framework/dbhelper.h"

#include "workstation/core/journal/cashlogger.h"

namespace workstation {

CDBHelperEntity::CDBHelperEntity(DbQuery* query, ILogger* logger)
    : m_query(query)
    , m_logger(logger)
{
    ClearError();
}

// LogLine receives the logger exactly as stored, null included.
void CDBHelperEntity::Log(const QString& text) const
{
    LogLine(m_logger, text);
}

void CDBHelperEntity::SetError(const QString& text, int code, const QString& secondText)
{
    m_errorText = text;
    m_errorCode = code;
    m_secondText = secondText;
}

void CDBHelperEntity::ClearError()
{
    SetError(QString(), 0, QString());
}

} // namespace workstation
