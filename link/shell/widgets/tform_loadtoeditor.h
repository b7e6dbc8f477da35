#pragma once

#include <QDialog>

#include <optional>

class QCheckBox;
class QRadioButton;

namespace vorlink {

// What the load dialog was told.
struct LoadChoice {
    bool fromTape = false;
    bool toCipherBlock = false;
};

// "Загрузка в редактор": from a file or from tape, into the text or the cipher block.
class TForm_LoadToEditor : public QDialog {
public:
    explicit TForm_LoadToEditor(QWidget* parent = nullptr);
    // Nothing when cancelled. Without a display (UI_LOG) the defaults are taken.
    std::optional<LoadChoice> Ask(bool tapeEnabled, bool cipherChecked, bool cipherEnabled);

private:
    QRadioButton* m_file;
    QRadioButton* m_tape;
    QCheckBox* m_cipher;
};

} // namespace vorlink
