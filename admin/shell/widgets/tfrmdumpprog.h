#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace mysqlaccess {
class TMySQLDump;
} // namespace mysqlaccess

namespace quarim {

// The small progress window of a command-line dump with "/showprog": the engine's
// status text, a bar and Stop.
class TfrmDumpProg : public QWidget {
public:
    explicit TfrmDumpProg(QWidget* parent = nullptr);

    // The engine whose progress this shows; set before the window is shown.
    mysqlaccess::TMySQLDump* Dump = nullptr;

    // Assigns only what changed, so the window does not flicker.
    void ShowProgress(const QString& text, qint64 maximum, qint64 position);
    void cmdStopClick();

    QLabel* lblStatus() const { return m_status; }
    QProgressBar* Prog() const { return m_prog; }
    QPushButton* cmdStop() const { return m_stop; }

private:
    QLabel* m_status = nullptr;
    QProgressBar* m_prog = nullptr;
    QPushButton* m_stop = nullptr;
    qint64 m_maximum = 0;
    qint64 m_position = 0;
};

} // namespace quarim
