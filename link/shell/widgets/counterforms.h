#pragma once

#include "link/shell/engine/counters.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace vorlink {

// "Счетчики суточного обмена": the centre's counts above this side's counters.
class TForm_Counters : public QDialog {
public:
    explicit TForm_Counters(QWidget* parent = nullptr);
    // Shows the values; the operator's values when "Применить" ends it.
    struct Values {
        int numberInput;
        int numberOutput;
    };
    std::optional<Values> Ask(int centreIn, int centreOut, int numberInput, int numberOutput);

private:
    QLabel* m_centreIn;
    QLabel* m_centreOut;
    QSpinBox* m_in;
    QSpinBox* m_out;
};

// "Запрос АВТО КСС": the fields of a request line for the editor.
class TForm_AutoKSS : public QDialog {
public:
    explicit TForm_AutoKSS(QWidget* parent = nullptr);
    // The request with the operator's fields, or nothing unless "Запрос" ends it.
    // The fields stay as typed for the next opening, the index reset aside.
    std::optional<AutoKssRequest> Ask(const QString& editorIndex);

private:
    void show(const AutoKssRequest& request);
    AutoKssRequest read() const;

    AutoKssRequest m_request;
    QLineEdit* m_index;
    QComboBox* m_journalKind;
    QComboBox* m_direction;
    QLineEdit* m_channel;
    QLineEdit* m_channelSub;
    QLineEdit* m_number;
    QDateEdit* m_date;
};

} // namespace vorlink
