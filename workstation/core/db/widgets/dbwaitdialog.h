#pragma once

#include "workstation/core/db/statementwait.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;

namespace workstation {

// The wait for the server: what is waited for and for how long, and once the
// connection's patience is spent, "Прервать запрос" (the close box does the same).
class DbWaitDialog : public QDialog, public StatementWait {
    Q_OBJECT
public:
    explicit DbWaitDialog(QWidget* owner = nullptr);

    bool Waiting(const QString& what, int seconds, bool offerGiveUp) override;
    void Done() override;
    void reject() override;

    QLabel* L_What() const { return m_what; }
    QPushButton* btnGiveUp() const { return m_giveUp; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_what = nullptr;
    QLabel* m_offer = nullptr;
    QPushButton* m_giveUp = nullptr;
    bool m_offered = false;
    bool m_givenUp = false;
    bool m_loopEnded = false;
};

// The same wait, its window made when a statement first waits long enough to show
// it: most starts never need one. From the program's end on it gives up at once.
class DbWaitDialogOnDemand : public EndBoundedWait {
public:
    DbWaitDialogOnDemand();

    bool Waiting(const QString& what, int seconds, bool offerGiveUp) override;
    void Done() override;

    // Nothing before the first wait.
    DbWaitDialog* Dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<DbWaitDialog> m_dialog;
};

} // namespace workstation
