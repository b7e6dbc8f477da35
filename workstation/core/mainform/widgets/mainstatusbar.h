#pragma once

#include <QWidget>

#include <functional>
#include <vector>

namespace workstation {

// The main window's status bar: five panels (0 never filled, 1 operator, 2 shift
// date, 3 status text, 4 "MySQL" drawn green or red by the state of the main
// connection at the end of start-up). A left click on a panel reports its text.
class MainStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit MainStatusBar(QWidget* parent = nullptr);

    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const;
    const std::vector<int>& PanelWidths() const { return m_widths; }
    void SetConnected(bool connected);
    bool Connected() const { return m_connected; }

    std::function<void(const QString& panelText)> onPanelClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<QString> m_texts;
    std::vector<int> m_widths;
    bool m_connected = false;
};

} // namespace workstation
