#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace workstation {

class WorkplaceConfig;

// The operator dialog of the workplace settings: adds or edits one operator.
class TAddOperDlg : public QDialog {
    Q_OBJECT
public:
    // How a modal dialog runs: exec() in the program, a script in the tests.
    using Runner = std::function<int(QDialog&)>;

    TAddOperDlg(WorkplaceConfig& config, Runner runner, QWidget* owner = nullptr);

    // Outside administrator mode nothing is shown and 0 returned; otherwise the
    // modal result.
    int RunDialog(bool adminMode, bool add, const QString& cashSection, const QString& name, const QString& operCode, int id);

    QLineEdit* EditCode() const { return m_editCode; }
    QLineEdit* EditName() const { return m_editName; }
    QLineEdit* EditCashSection() const { return m_editCashSection; }
    QPushButton* Execute() const { return m_execute; }
    // Why the last "Выполнить" saved nothing; hidden while there was no failure.
    QLabel* SaveError() const { return m_saveError; }

private:
    void BitBtn1Click();

    WorkplaceConfig& m_config;
    Runner m_runner;
    QLineEdit* m_editCode;
    QLineEdit* m_editName;
    QLineEdit* m_editCashSection;
    QPushButton* m_execute;
    QLabel* m_saveError;
    int m_id = 0;
};

} // namespace workstation
