#pragma once

#include "platform/journaltext.h"

#include <QString>

#include <memory>

namespace platform {
class ReplacingFile;
}

namespace ilquent {

// The error log: written beside its name (owner-only) during a transfer and put in
// its place at the end, one CR LF line per error; a line break or another control
// character inside an error's text is written as an escape, so every line is one error.
class ErrorLog {
public:
    explicit ErrorLog(const QString& path);
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    bool isOpen() const;
    // Only an escaped line: nothing an error quotes starts a line of its own.
    void writeLine(const platform::JournalLine& line);
    // Puts the log in its place; false (and failureText) when it could not be written.
    [[nodiscard]] bool commit();
    QString failureText() const;

private:
    std::unique_ptr<platform::ReplacingFile> m_file;
    QString m_folderError;
};

} // namespace ilquent
