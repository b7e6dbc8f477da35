/*
 * Builds a dialog with a read-only, unwrapped text view above a run/cancel row, and asks through
 * it whether to go on with the given text, or through the UI service's message box when
 * interactiveUi() is false.
 */
#include "link/shell/widgets/tform_confirmsendtlg.h"

#include "link/shell/widgets/smallforms.h"
#include "platform/uiservice.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vorlink {
namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 420;

} // namespace

TForm_ConfirmSendTlg::TForm_ConfirmSendTlg(platform::UiService& ui, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_memo(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("Form_ConfirmSendTlg"));
    resize(kWidth, kHeight);
    m_memo->setObjectName(QStringLiteral("TntMemo_Tlg"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    // Stretch 1 gives the memo all the height the button row does not need.
    layout->addWidget(m_memo, 1);
    layout->addLayout(runCancelRow(*this));
}

bool TForm_ConfirmSendTlg::Confirm(const QString& caption, const QString& text)
{
    // Caption and text are set before the branch, so the dialog holds them on either path.
    setWindowTitle(caption);
    m_memo->setPlainText(text);
    if (!interactiveUi()) {
        return m_ui.messageBox(caption, text, platform::MsgIcon::Question, platform::MsgOk | platform::MsgCancel, platform::MsgOk)
            == platform::MsgOk;
    }
    return exec() == QDialog::Accepted;
}

} // namespace vorlink
