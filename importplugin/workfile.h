#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <memory>

namespace platform {
class ReplacingFile;
}

namespace ilquent {

// The temporary file one table's statements and rows pass through: dmpXXXXXX in the
// temporary folder (owner-only, held while it lives), deleted with the object; those
// of killed imports are removed when the next one is made. Each record is its
// length and its bytes, so a record may hold any byte, a line break in a name too.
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

    // False, with errorText() saying why, when the record could not be written.
    [[nodiscard]] bool write(const QByteArray& record);
    qint64 count() const { return m_count; }
    bool rewind();
    // The next record; false at the end.
    bool read(QByteArray& record);

private:
    std::FILE* m_file = nullptr;
    QString m_path;
    QString m_errorText;
    qint64 m_count = 0;
};

// The error log: written beside its name (owner-only) during a transfer and put in
// its place at the end, one CR LF line per error; a line break inside an error's
// text is written as \n, so every line is one error.
class ErrorLog {
public:
    explicit ErrorLog(const QString& path);
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    bool isOpen() const;
    void writeLine(const QString& line);
    // Puts the log in its place; false (and failureText) when it could not be written.
    [[nodiscard]] bool commit();
    QString failureText() const;

private:
    std::unique_ptr<platform::ReplacingFile> m_file;
    QString m_folderError;
};

} // namespace ilquent
