/*
 * Base for database helpers. It stores the query and logger it is given and never deletes them,
 * and subclasses use m_query and m_logger directly. It holds one last error: each SetError
 * overwrites all three parts, and ClearError resets them to code 0 and empty texts.
 */
#pragma once

#include <QString>

namespace workstation {

class DbQuery;
class ILogger;

// The database access base: a query, the logger and the last error.
class CDBHelperEntity {
public:
    CDBHelperEntity(DbQuery* query, ILogger* logger);
    virtual ~CDBHelperEntity() = default;
    virtual void Log(const QString& text) const;
    virtual void SetError(const QString& text, int code, const QString& secondText);
    virtual void ClearError();

    int ErrorCode() const { return m_errorCode; }
    const QString& ErrorText() const { return m_errorText; }
    const QString& SecondText() const { return m_secondText; }

protected:
    DbQuery* m_query;
    ILogger* m_logger;

private:
    int m_errorCode = 0;
    QString m_errorText;
    QString m_secondText;
};

} // namespace workstation
