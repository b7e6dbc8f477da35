// Compiled once per form by refusals.cmake, each alone against the real headers:
// the control compiles, and the compiler refuses every other form, each a way a
// line could reach a journal or standard error without being escaped.
#include "importplugin/errorlog.h"
#include "link/channel/exchangejournal.h"
#include "platform/journalfile.h"
#include "platform/journaltext.h"
#include "workstation/core/journal/cfile.h"
#include "workstation/core/journal/journalline.h"

#include <QString>

void planted(ilquent::ErrorLog& log, workstation::CLogFile& daily, platform::JournalFile& file, vorlink::TProtocol& exchange,
             const QString& text)
{
#if defined(FORM_CONTROL)
    // Each journal's write with escaped lines, and the exchange journal's public writers.
    log.writeLine(platform::JournalLine(text));
    std::ignore = daily.Append(text, workstation::formatJournalLine(1, text, text, text));
    std::ignore = file.write(platform::JournalLine(QStringLiteral("OK ")) + text, platform::LineEnd::CrLf);
    platform::writeStandardLine(platform::StandardStream::Error, platform::JournalLine(text));
    exchange.AddText(text, vorlink::kJournalInfo);
#elif defined(FORM_TEXT_TO_ERROR_LOG)
    log.writeLine(text);
#elif defined(FORM_BRACED_TEXT_TO_ERROR_LOG)
    log.writeLine({text});
#elif defined(FORM_BYTES_TO_DAILY_FILE)
    std::ignore = daily.Append(text, text.toLatin1());
#elif defined(FORM_TEXT_TO_JOURNAL_FILE)
    std::ignore = file.write(text, platform::LineEnd::CrLf);
#elif defined(FORM_TEXT_TO_STANDARD_ERROR)
    platform::writeStandardLine(platform::StandardStream::Error, text);
#elif defined(FORM_LINE_FROM_TEXT_UNESCAPED)
    const platform::JournalLine line = text;
    log.writeLine(line);
#elif defined(FORM_LINE_TEXT_REPLACED)
    platform::JournalLine line(text);
    line.text() = text;
#elif defined(FORM_BYTES_MADE_EMPTY_AND_FILLED)
    platform::JournalBytes line;
    std::ignore = daily.Append(text, line);
#elif defined(FORM_EXCHANGE_LINES_UNESCAPED)
    exchange.addEscaped(text.toLatin1(), vorlink::kJournalInfo);
#elif defined(FORM_DAILY_FILE_HANDLE)
    daily.m_file.Write(text.toLatin1());
#elif defined(FORM_JOURNAL_FILE_HANDLE)
    file.m_file->write(text.toUtf8());
#else
#error no form chosen
#endif
}
