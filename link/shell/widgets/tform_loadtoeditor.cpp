/*
 * Builds a dialog of a file/tape radio pair and a cipher-block check box; Ask sets their states
 * from the caller, shows the dialog when interactiveUi() is true, and reports what is checked.
 */
#include "link/shell/widgets/tform_loadtoeditor.h"

#include "link/shell/widgets/smallforms.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vorlink {

TForm_LoadToEditor::TForm_LoadToEditor(QWidget* parent)
    : QDialog(parent)
    , m_file(new QRadioButton(QStringLiteral("Из Файла")))
    , m_tape(new QRadioButton(QStringLiteral("Прочитать перфоленту")))
    , m_cipher(new QCheckBox(QStringLiteral("В криптоблок")))
{
    setObjectName(QStringLiteral("Form_LoadToEditor"));
    setWindowTitle(QStringLiteral("Загрузка в редактор"));
    // File starts checked, so one of the pair is checked from the start.
    m_file->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_file);
    layout->addWidget(m_tape);
    layout->addWidget(m_cipher);
    layout->addLayout(runCancelRow(*this));
}

std::optional<LoadChoice> TForm_LoadToEditor::Ask(bool tapeEnabled, bool cipherChecked, bool cipherEnabled)
{
    m_tape->setEnabled(tapeEnabled);
    // With tape disabled, a tape choice left from an earlier call is moved back to file.
    if (!tapeEnabled)
        m_file->setChecked(true);
    m_cipher->setChecked(cipherChecked);
    m_cipher->setEnabled(cipherEnabled);
    // When interactiveUi() is false, exec() is skipped and the states just set are returned as the
    // choice.
    if (interactiveUi() && exec() != QDialog::Accepted)
        return std::nullopt;
    return LoadChoice{m_tape->isChecked(), m_cipher->isChecked()};
}

} // namespace vorlink
