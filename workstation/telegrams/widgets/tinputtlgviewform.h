#pragma once

#include "workstation/core/forms/widgets/tbaseform.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace workstation {

// "Просмотр телеграммы": one stored text, with or without its register markers,
// and its printing. The whole text is shown, however long.
class TInputTlgViewForm : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    using Printer = std::function<bool(const QString& text)>;
    TInputTlgViewForm(FormServices& forms, const QString& storedText, Printer print, QWidget* owner);

    void FillText();
    void B_PrintTlgClick();

    QCheckBox* CB_show_registr() const { return m_showRegisters; }
    QPlainTextEdit* Memo() const { return m_memo; }
    QPushButton* B_PrintTlg() const { return m_print; }

protected:
    void done(int result) override;

private:
    QString m_text;
    Printer m_printer;
    QCheckBox* m_showRegisters = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QPushButton* m_print = nullptr;
};

} // namespace workstation
