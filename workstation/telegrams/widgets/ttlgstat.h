#pragma once

#include "workstation/core/forms/widgets/tbaseform.h"
#include "workstation/telegrams/stat/tlgstat.h"

#include <QDialog>

#include <functional>

class QDateEdit;
class QPlainTextEdit;

namespace workstation {

class DbConnection;
class ReportText;

struct TlgStatServices {
    DbConnection& tlg;
    // The program's one report text: the last sheet built, which the window shows
    // and raw printing sends.
    ReportText& report;
    QString mainDatabase;
    int depart = 0;
    int number = 0;
    QString settingsPath; // "winzelk.ini": its [PRINTER] keys
    // The operator on duty's name and the workplace's printer, read when needed.
    std::function<QString()> operName;
    std::function<int()> printerType;  // 0: raw printing to the port
    std::function<int()> printerIndex; // 1-based among the installed printers
};

// "Статистика телеграфа": the revenue and statistics sheet of the outgoing
// telegrams of a period, shown and printed.
class TTlgStat : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    TTlgStat(FormServices& forms, TlgStatServices services, QWidget* owner);

    QDateEdit* stat_begin() const { return m_begin; }
    QDateEdit* stat_end() const { return m_end; }
    QPlainTextEdit* Memo1() const { return m_memo; }

private:
    // "Отобрать": false when a statement failed (the box has said so).
    bool BitBtnOkClick();
    // "Печать": true when the sheet went to the printer.
    bool BitBtnPrintClick();

    TlgStatServices m_s;
    QDateEdit* m_begin = nullptr;
    QDateEdit* m_end = nullptr;
    QPlainTextEdit* m_memo = nullptr;
};

} // namespace workstation
