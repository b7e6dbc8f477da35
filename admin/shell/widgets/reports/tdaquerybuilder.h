#pragma once

#include "admin/shell/reports/querybuilder.h"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QTableWidget;

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

class TdaMySQLSession;

// Builds a query from the tables and fields the session lists: the tables with
// aliases and join types, join conditions, selected fields with aliases,
// criteria and order. OK hands the written SQL back.
class TdaQueryBuilder : public QDialog {
    Q_OBJECT
public:
    TdaQueryBuilder(platform::UiService& ui, TdaMySQLSession& session, QWidget* parent = nullptr);
    ~TdaQueryBuilder() override;

    // The grids' rows; the last step fills the grids of the later pages' choices.
    void AddTable(const QString& tableName, const QString& alias = {}, TdaJoinType join = TdaJoinType::dajtInner);
    void AddCondition(const QString& tableAlias, const QString& left, const QString& op, const QString& right);
    void AddField(const QString& field, const QString& alias = {});
    void AddCriterion(const QString& field, const QString& op, const QString& value);
    void AddOrder(const QString& field, bool descending = false);

    // The query the grids describe ("alias.field" names).
    TdaSQL Query() const;
    QStringList SQLText() const;

    QListWidget* lstTables() const { return m_available; }

private:
    void refreshFieldChoices();
    QStringList fieldsOf(const QString& tableName);

    platform::UiService& m_ui;
    TdaMySQLSession& m_session;
    QListWidget* m_available = nullptr;
    QTableWidget* m_tables = nullptr;
    QTableWidget* m_conditions = nullptr;
    QTableWidget* m_fields = nullptr;
    QTableWidget* m_criteria = nullptr;
    QTableWidget* m_order = nullptr;
    QStringList m_fieldChoices;
    std::vector<std::pair<QString, QStringList>> m_tableFields;
};

} // namespace quarim
