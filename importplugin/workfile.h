#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace ilquent {

// The temporary file one table's statements pass through: made by mkstemp in the
// temporary folder (owner-only), lines ended by CR LF, deleted with the object.
class WorkFile {
public:
    WorkFile();
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    // Empty when the file could not be made; errorText() says why.
    bool isOpen() const { return m_file != nullptr; }
    const QString& errorText() const { return m_errorText; }
    const QString& path() const { return m_path; }

    // One statement as one line, even one whose names hold line breaks.
    bool writeLine(const QByteArray& statement);
    qint64 lineCount() const { return m_lineCount; }
    bool rewind();
    // The next statement as it was written; false at the end.
    bool readLine(QByteArray& line);

private:
    std::FILE* m_file = nullptr;
    QString m_path;
    QString m_errorText;
    qint64 m_lineCount = 0;
    char* m_buffer = nullptr;
    std::size_t m_bufferSize = 0;
};

// The error log: created empty (owner-only) at the start of a transfer, one CR LF
// line per error.
class ErrorLog {
public:
    explicit ErrorLog(const QString& path);
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    void writeLine(const QByteArray& line);

private:
    std::FILE* m_file = nullptr;
};

} // namespace ilquent
