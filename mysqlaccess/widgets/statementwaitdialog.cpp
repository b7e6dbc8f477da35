#include "mysqlaccess/widgets/statementwaitdialog.h"

#include "platform/widgets/programwindows.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace mysqlaccess {
namespace {

// Most statements end well within this: they show no window at all.
constexpr int kQuietMs = 400;
constexpr int kPollMs = 20;

class StatementWaitDialog final : public StatementWait {
public:
    void wait(const std::function<bool(int)>& waitFor, const std::function<void()>& stop) override
    {
        if (waitFor(kQuietMs))
            return;
        QDialog dialog(platform::ownerWindow());
        dialog.setObjectName(QStringLiteral("frmStatementWait"));
        dialog.setWindowTitle(QStringLiteral("Waiting for the server"));
        dialog.setModal(true);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("The server has not answered yet."), &dialog));
        auto* buttons = new QDialogButtonBox(&dialog);
        QPushButton* stopButton = buttons->addButton(QStringLiteral("&Stop"), QDialogButtonBox::RejectRole);
        stopButton->setObjectName(QStringLiteral("btnStop"));
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            if (waitFor(0))
                dialog.accept();
        });
        poll.start(kPollMs);
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const int result = dialog.exec();
        QApplication::restoreOverrideCursor();
        if (result != QDialog::Accepted)
            stop();
        waitFor(-1);
    }
};

} // namespace

std::shared_ptr<StatementWait> makeStatementWaitDialog()
{
    return std::make_shared<StatementWaitDialog>();
}

} // namespace mysqlaccess
