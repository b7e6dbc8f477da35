#pragma once

#include "workstation/core/services/workjournal.h"

#include <QString>

namespace workstation {

// Where the trace lines of the cash register's and the payments' objects go.
class ILogger {
public:
    virtual ~ILogger() = default;
    virtual void Log(const QString& text) = 0;
};

// A line for the logger, when there is one.
inline void LogLine(ILogger* logger, const QString& text)
{
    if (logger)
        logger->Log(text);
}

// Drops every line.
class CLoggerEntity : public ILogger {
public:
    void Log(const QString&) override {}
};

// Trace records (type 5) of the work journal.
class CLoggerWinZelk : public CLoggerEntity {
public:
    explicit CLoggerWinZelk(WorkJournal& journal)
        : m_journal(journal)
    {
    }
    void Log(const QString& text) override { m_journal.Trace(text); }

private:
    WorkJournal& m_journal;
};

// The first base of the cash objects: forwards to the logger when one is set.
class CLogBase {
public:
    explicit CLogBase(ILogger* logger = nullptr)
        : m_logger(logger)
    {
    }
    virtual ~CLogBase() = default;
    virtual void Log(const QString& text) const { LogLine(m_logger, text); }
    ILogger* Logger() const { return m_logger; }

private:
    ILogger* m_logger;
};

} // namespace workstation
