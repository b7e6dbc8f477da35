#pragma once

#include "mysqlaccess/dataset/datasource.h"

#include <QWidget>

#include <array>
#include <memory>

class QToolButton;

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

// The record navigator: first, prior, next, last, insert, delete, edit, post,
// cancel and refresh on a data source, each enabled by the dataset's state.
class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh, kCount };

    explicit TDBNavigator(platform::UiService& ui, QWidget* parent = nullptr);
    ~TDBNavigator() override;

    void SetDataSource(mysqlaccess::TDataSource* source);
    QToolButton* ButtonAt(Button button) const { return m_buttons[size_t(button)]; }
    void Click(Button button);
    void UpdateEnabling();

private:
    class Link;
    platform::UiService& m_ui;
    std::unique_ptr<Link> m_link;
    std::array<QToolButton*, kCount> m_buttons{};
};

} // namespace quarim
