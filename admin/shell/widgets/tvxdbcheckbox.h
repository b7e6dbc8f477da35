#pragma once

#include "admin/shell/setmembers.h"
#include "mysqlaccess/dataset/fielddatalink.h"

#include <QCheckBox>

class QPainter;
class QStyleOptionViewItem;

namespace mysqlaccess {
class TField;
}

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

// A check box standing for members of a SET column: checked while the field's
// value holds its members; checking or unchecking adds or removes them and leaves
// the other members alone, so several boxes on one field edit one value together.
// A change the record refuses when the box is left is told through `ui`.
class TVXDBCheckBox : public QCheckBox {
public:
    explicit TVXDBCheckBox(platform::UiService& ui, QWidget* parent = nullptr);

    const QString& DataField() const { return m_dataLink.FieldName(); }
    void SetDataField(const QString& name) { m_dataLink.SetFieldName(name); }
    mysqlaccess::TDataSource* DataSource() const { return m_dataLink.DataSource(); }
    void SetDataSource(mysqlaccess::TDataSource* source);
    mysqlaccess::TField* Field() const { return m_dataLink.Field(); }
    bool ReadOnly() const { return m_dataLink.ReadOnly(); }
    void SetReadOnly(bool value) { m_dataLink.SetReadOnly(value); }
    const QString& ValueChecked() const { return m_valueChecked; }
    void SetValueChecked(const QString& value);
    const QString& ValueUnchecked() const { return m_valueUnchecked; }
    void SetValueUnchecked(const QString& value);
    bool AllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool value) { m_allowGrayed = value; }
    TSetBoxState State() const;
    mysqlaccess::TFieldDataLink& DataLink() { return m_dataLink; }

    // Leaving the box: a pending change is written to the record. A failure puts
    // the focus back on the box and is raised again.
    void ExitControl();

    // The state a box for these members shows for a field (unchecked without one).
    static TSetBoxState FieldState(const mysqlaccess::TField* field, const QString& valueChecked);
    // Paints a box in that state into a cell, for grids that draw bound boxes as copies.
    static void PaintAsCopy(QPainter* painter, const QStyleOptionViewItem& option, TSetBoxState state);

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void dataChange();
    void updateData();
    void showState(TSetBoxState state);

    platform::UiService& m_ui;
    mysqlaccess::TFieldDataLink m_dataLink;
    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
    bool m_allowGrayed = false;
};

} // namespace quarim
