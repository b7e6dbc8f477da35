#pragma once

#include "admin/tools/limitnavstate.h"
#include "mysqlaccess/dataset/datasource.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class QLineEdit;
class QToolButton;

namespace quarim {

// The page navigator: first page, prior page, page number, page size, next page
// and fetch all side by side. Its rules are LimitNavState's; this is the panel.
class TDBLimitNav : public QWidget {
    Q_OBJECT
public:
    explicit TDBLimitNav(QWidget* parent = nullptr);
    ~TDBLimitNav() override;

    LimitNavState& State() { return m_state; }
    int PageNumber() const { return m_state.PageNumber(); }
    void SetPageNumber(int value) { m_state.SetPageNumber(value); }
    int PageSize() const { return m_state.PageSize(); }
    void SetPageSize(int value) { m_state.SetPageSize(value); }
    QString GetLimitText() const { return m_state.GetLimitText(); }

    mysqlaccess::TDataSource* DataSource() const;
    void SetDataSource(mysqlaccess::TDataSource* source);
    TButtonSet VisibleButtons() const { return m_visible; }
    void SetVisibleButtons(const TButtonSet& buttons);
    bool Flat() const { return m_flat; }
    void SetFlat(bool value);
    // The user's hints, line by line in slot order; an empty line keeps the default.
    QStringList Hints() const { return m_hints; }
    void SetHints(const QStringList& hints);
    static const QStringList& DefaultHints();
    void FocusEdit(TNavigateExBtn index);
    QWidget* Control(TNavigateExBtn slot) const { return m_controls[size_t(slot)]; }
    int FocusedControl() const { return m_focused; }

    // Recomputes the enabling from the link's state.
    void ActiveChanged();
    void DataChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Link;
    void adjustControls();
    void showValues();
    void applyHints();
    void editDone(TNavigateExBtn slot);

    LimitNavState m_state;
    std::unique_ptr<Link> m_link;
    std::array<QWidget*, kNavControlCount> m_controls{};
    TButtonSet m_visible;
    bool m_flat = false;
    QStringList m_hints;
    int m_focused = nbNextPage;
};

} // namespace quarim
