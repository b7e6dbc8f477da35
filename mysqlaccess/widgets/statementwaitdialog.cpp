#include "mysqlaccess/widgets/statementwaitdialog.h"

#include "platform/widgets/programwindows.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace mysqlaccess {
namespace {

// Most statements end well within this: they show no window at all.
constexpr int kQuietMs = 400;
constexpr int kPollMs = 20;
// Rows that stop coming for this long are said to.
constexpr int kRowsStalledMs = 2000;

const QString kNoAnswer = QStringLiteral("The server has not answered yet.");
const QString kStopping = QStringLiteral("Waiting for the server to stop the statement.");
const QString kCut = QStringLiteral("The server did not stop it: the connection is cut.");

QString rowsText(qint64 rows, qint64 stalledMs)
{
    const QString count = QString::number(rows);
    if (stalledMs < kRowsStalledMs)
        return QStringLiteral("Reading rows from the server: %1 so far.").arg(count);
    return QStringLiteral("The server has sent no rows for %1 s (%2 read).").arg(stalledMs / 1000).arg(count);
}

// Closing the window (Escape, its close box, a session's end) stops the call; the
// window stays until the call has ended, which a stop makes happen within seconds.
class WaitDialog final : public QDialog {
public:
    WaitDialog(QWidget* owner, const WaitedCall& call)
        : QDialog(owner)
        , m_call(call)
    {
        setObjectName(QStringLiteral("frmStatementWait"));
        setWindowTitle(QStringLiteral("Waiting for the server"));
        setModal(true);
        auto* layout = new QVBoxLayout(this);
        m_text = new QLabel(this);
        m_text->setObjectName(QStringLiteral("lblWaitingFor"));
        // Room for the longest text, so the window keeps its size as the text changes.
        m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(rowsText(999999999, kRowsStalledMs * 500)));
        layout->addWidget(m_text);
        auto* buttons = new QDialogButtonBox(this);
        m_stopButton = buttons->addButton(QStringLiteral("&Stop"), QDialogButtonBox::RejectRole);
        m_stopButton->setObjectName(QStringLiteral("btnStop"));
        layout->addWidget(buttons);
        // As large as its contents: a window manager draws no resize handle under
        // the buttons of a window that cannot be resized.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        connect(buttons, &QDialogButtonBox::rejected, this, &WaitDialog::reject);
        connect(&m_poll, &QTimer::timeout, this, &WaitDialog::poll);
        m_sinceRow.start();
        showProgress();
        m_poll.start(kPollMs);
    }

    void reject() override
    {
        if (m_stopping)
            return;
        m_stopping = true;
        m_cutAt = QDeadlineTimer(StatementWait::kStopAnswerMs);
        m_stopButton->setEnabled(false);
        m_call.stop();
        showProgress();
    }

private:
    void poll()
    {
        if (m_call.waitFor(0)) {
            m_poll.stop();
            accept();
            return;
        }
        if (m_stopping && !m_cut && m_cutAt.hasExpired()) {
            m_cut = true;
            m_call.cut();
        }
        showProgress();
    }

    void showProgress()
    {
        const qint64 rows = m_call.activity.rowsRead.load(std::memory_order_relaxed);
        if (rows != m_rows) {
            m_rows = rows;
            m_sinceRow.restart();
        }
        QString text;
        if (m_cut)
            text = kCut;
        else if (m_stopping)
            text = kStopping;
        else if (rows == WaitActivity::kStatement)
            text = kNoAnswer;
        else
            text = rowsText(rows, m_sinceRow.elapsed());
        if (m_text->text() != text)
            m_text->setText(text);
    }

    const WaitedCall& m_call;
    QLabel* m_text = nullptr;
    QPushButton* m_stopButton = nullptr;
    QTimer m_poll;
    QElapsedTimer m_sinceRow;
    qint64 m_rows = WaitActivity::kStatement;
    bool m_stopping = false;
    bool m_cut = false;
    QDeadlineTimer m_cutAt;
};

class StatementWaitDialog final : public StatementWait {
public:
    void wait(const WaitedCall& call) override
    {
        if (call.waitFor(kQuietMs))
            return;
        WaitDialog dialog(platform::ownerWindow(), call);
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        dialog.exec();
        QApplication::restoreOverrideCursor();
        call.waitFor(-1);
    }
};

} // namespace

std::shared_ptr<StatementWait> makeStatementWaitDialog()
{
    return std::make_shared<StatementWaitDialog>();
}

} // namespace mysqlaccess
