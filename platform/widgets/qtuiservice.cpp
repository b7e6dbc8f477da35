#include "platform/widgets/qtuiservice.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace platform {
namespace {

QMessageBox::StandardButtons toQt(MsgButtons buttons)
{
    QMessageBox::StandardButtons result;
    if (buttons & MsgOk) result |= QMessageBox::Ok;
    if (buttons & MsgCancel) result |= QMessageBox::Cancel;
    if (buttons & MsgYes) result |= QMessageBox::Yes;
    if (buttons & MsgNo) result |= QMessageBox::No;
    if (buttons & MsgAbort) result |= QMessageBox::Abort;
    if (buttons & MsgRetry) result |= QMessageBox::Retry;
    if (buttons & MsgIgnore) result |= QMessageBox::Ignore;
    return result;
}

MsgButton fromQt(int button)
{
    switch (button) {
    case QMessageBox::Ok: return MsgOk;
    case QMessageBox::Yes: return MsgYes;
    case QMessageBox::No: return MsgNo;
    case QMessageBox::Abort: return MsgAbort;
    case QMessageBox::Retry: return MsgRetry;
    case QMessageBox::Ignore: return MsgIgnore;
    default: return MsgCancel;
    }
}

QMessageBox::Icon toQt(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

class QtUiService final : public UiService {
public:
    MsgButton messageBox(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                         MsgButton defaultButton) override
    {
        QMessageBox box(toQt(icon), caption, text, toQt(buttons), QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::StandardButton(int(toQt(MsgButtons(defaultAnswer(buttons, defaultButton))))));
        return fromQt(box.exec());
    }

    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& defaultValue,
                                    bool password) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                                   password ? QLineEdit::Password : QLineEdit::Normal, defaultValue, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    }

    std::optional<Credentials> login(const QString& caption, const Credentials& defaults) override
    {
        QDialog dialog(QApplication::activeWindow());
        dialog.setWindowTitle(caption);
        auto* layout = new QFormLayout(&dialog);
        auto* user = new QLineEdit(defaults.user, &dialog);
        auto* password = new QLineEdit(defaults.password, &dialog);
        password->setEchoMode(QLineEdit::Password);
        layout->addRow(QStringLiteral("User name:"), user);
        layout->addRow(QStringLiteral("Password:"), password);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        layout->addRow(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return Credentials{user->text(), password->text()};
    }

    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
    }

    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, folder, filter);
    }

    QString folderName(const QString& caption, const QString& folder) override
    {
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, folder);
    }

    void showMessage(const QString& caption, const QString& text) override
    {
        auto* box = new QMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        box->setModal(false);
        box->show();
    }
};

} // namespace

std::unique_ptr<UiService> makeQtUiService()
{
    return std::make_unique<QtUiService>();
}

void installUiService()
{
    const QString log = qEnvironmentVariable("UI_LOG");
    setUi(log.isEmpty() ? makeQtUiService() : makeLogUiService(log));
}

} // namespace platform
