#pragma once

#include <QString>

namespace platform {

// A file a printer engine writes by its name (a PDF): written under a hidden name
// of its own beside the file and put in its place when whole, only over a regular
// file: a link, FIFO, device or folder standing under the name stays as it is,
// never written through nor waited on, and place() fails with the reason. A work
// file not placed goes with the object.
class OutputBeside {
public:
    explicit OutputBeside(QString path);
    ~OutputBeside();
    OutputBeside(const OutputBeside&) = delete;
    OutputBeside& operator=(const OutputBeside&) = delete;

    // The name to hand the engine; empty when no work file could be made (see error()).
    const QString& workPath() const { return m_workPath; }
    // Puts the work file in place; false with the reason in error().
    [[nodiscard]] bool place();
    const QString& error() const { return m_error; }

private:
    QString m_path;
    QString m_workPath;
    QString m_error;
    int m_fd = -1;
};

} // namespace platform
