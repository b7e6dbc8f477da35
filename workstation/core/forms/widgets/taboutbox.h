#pragma once

#include "workstation/core/forms/abouttexts.h"

#include <QDialog>

class QLabel;

namespace workstation {

// The about box. Created at start-up, it leaves the program version in the work journal.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // The trace (not owned, may be null) receives the version text once.
    explicit TAboutBox(QWidget* owner = nullptr, IVersionTrace* trace = nullptr);

    QLabel* versionLabel() const { return m_version; }

private:
    QLabel* m_version;
};

} // namespace workstation
