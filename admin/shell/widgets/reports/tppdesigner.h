#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace quarim {

class TReportObjects;

// The report designer: the report's title, its SQL (typed or made with the query
// builder) and its columns, with open, save and preview. The main window's report
// objects decide what opening, saving and closing mean.
class TppDesigner : public QDialog {
    Q_OBJECT
public:
    TppDesigner(TReportObjects& objects, QWidget* parent = nullptr);
    ~TppDesigner() override;

    // File > Save: the template's own file, else Save As. False when nothing was saved.
    [[nodiscard]] bool Save();
    [[nodiscard]] bool SaveAs();
    void Open();
    // Columns for every field the SQL gives, replacing the list.
    void FillColumnsFromSQL();
    void RunQueryBuilder();
    void Preview();

    QLineEdit* edTitle() const { return m_title; }
    QPlainTextEdit* memSQL() const { return m_sql; }
    QTableWidget* grdColumns() const { return m_columns; }

    void done(int result) override;

private:
    void loadFromTemplate();
    void storeToTemplate();
    void markModified();
    void addColumnRow(const QString& field, const QString& caption, int widthMm);
    [[nodiscard]] bool saveTo(const QString& fileName);
    bool closeQuery();

    TReportObjects& m_objects;
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_sql = nullptr;
    QTableWidget* m_columns = nullptr;
    bool m_loading = false;
};

// The designer over the objects' report, modal, with this caption; returns when it closes.
void ShowDesigner(TReportObjects& objects, const QString& caption, QWidget* parent);

} // namespace quarim
