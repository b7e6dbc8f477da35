#pragma once

#include "workstation/core/forms/modulebuttonstatus.h"

#include <QToolButton>

namespace workstation {

// A module's toolbar button, coloured by the module's state.
class TMyToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit TMyToolButton(QWidget* parent = nullptr);

    // 0 not connected (red), 1 connected (green), 2 connected but not synchronised (yellow).
    void SetStatus(int status);
    int Status() const { return m_status; }
    ModuleButtonColors Colors() const { return m_colors; }

    int ModuleId() const { return m_moduleId; }
    void SetModuleId(int id) { m_moduleId = id; }
    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_status = kModuleNotConnected;
    ModuleButtonColors m_colors = ModuleButtonColorsFor(kModuleNotConnected);
    int m_moduleId = 0;
    QString m_fileName;
};

} // namespace workstation
