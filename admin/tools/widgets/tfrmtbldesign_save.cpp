// The table designer's save, its preview, the close question and its keys.
#include "admin/shell/handleexceptions.h"
#include "admin/shell/programcaption.h"
#include "admin/shell/settingsstore.h"
#include "admin/tools/dbconsole.h"
#include "admin/tools/sqlview.h"
#include "admin/tools/widgets/tfrmtbldesign.h"
#include "admin/tools/widgets/tsqlmemo.h"
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/model/admaltertable.h"
#include "mysqlaccess/model/admmodel.h"
#include "platform/uiservice.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QTableWidget>

namespace quarim {

using namespace mysqlaccess;
using namespace tabledesign;

void TfrmTblDesign::PreviewSQL(QStringList& sql, bool& proceed)
{
    proceed = false;
    try {
        TfrmSQLExecPreview preview(m_settings, m_ui, this);
        preview.mmoSQL()->SetLines(sql);
        preview.mmoSQL()->SetModified(false);
        if (preview.exec() != QDialog::Accepted)
            return;
        proceed = true;
        if (preview.mmoSQL()->Modified())
            sql = preview.mmoSQL()->Lines();
    } catch (const std::exception& e) {
        HandleException(m_ui, e);
        proceed = false;
    }
}

bool TfrmTblDesign::SaveTable(bool saveAs)
{
    if (!m_table || !m_database)
        return false;
    if (!postChecks())
        return false;
    TAdmAlterTable builder(m_table);
    builder.OnPreview = [this](QStringList& sql, bool& proceed) { PreviewSQL(sql, proceed); };
    m_design.FillBuilder(builder, saveAs, options(), *m_table);
    if (m_table->Name.isEmpty() || saveAs) {
        TAdmTable* original = m_table;
        const QString originalName = m_table->Name;
        for (;;) {
            const auto answer = m_ui.inputBox(QStringLiteral("Table Name"), QStringLiteral("Enter new table name"), m_lastName);
            const QString name = answer.value_or(QString()).trimmed();
            if (name.isEmpty())
                return false;
            m_lastName = name;
            if (m_database->FindTable(name)) {
                if (m_ui.messageBox(QStringLiteral("Confirm"), kNameTaken, platform::MsgIcon::Question,
                                    platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes)
                    != platform::MsgYes)
                    return false;
                continue;
            }
            TAdmTable* target = m_table;
            if (!originalName.isEmpty()) {
                target = m_database->Tables.AddItem(m_database);
                SetTable(target);
            }
            target->Name = name;
            builder.Table = target;
            bool created = false;
            {
                Hourglass hourglass(m_database->Server().services());
                created = builder.CreateTable();
            }
            if (created) {
                m_database->KeepTable(target);
                if (m_tableAdded)
                    m_tableAdded(target);
                m_design.Clear();
                SetupWindow();
                return true;
            }
            m_ui.messageBox(kProgramCaption, kNotSaved, platform::MsgIcon::None);
            if (!originalName.isEmpty()) {
                SetTable(m_database->FindTable(originalName) ? m_database->FindTable(originalName) : original);
                target->Name.clear();
            } else {
                target->Name.clear();
            }
            return false;
        }
    }
    bool altered = false;
    {
        Hourglass hourglass(m_database->Server().services());
        altered = builder.AlterTable();
    }
    if (!altered) {
        m_ui.messageBox(kProgramCaption, kNotSaved, platform::MsgIcon::None);
        return false;
    }
    m_design.Clear();
    SetupWindow();
    return true;
}

bool TfrmTblDesign::CheckSaveChanges()
{
    // Kept at the session's end: a save the ending cut short asks nothing again.
    if (m_design.Saved || m_workKept)
        return true;
    if (auto* frame = parentWidget())
        frame->raise();
    const platform::MsgButton answer = m_ui.messageBox(
        QStringLiteral("Confirm"), SaveQuestion(m_table ? m_table->Name : QString()), platform::MsgIcon::Question,
        platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes);
    if (answer == platform::MsgCancel)
        return false;
    if (answer == platform::MsgYes) {
        m_design.Saved = SaveTable(false);
        return m_design.Saved;
    }
    m_design.Saved = true;
    return true;
}

void TfrmTblDesign::KeepUnsavedWork()
{
    m_workKept = true;
    if (m_design.Saved || !m_table || !m_database)
        return;
    QStringList sql;
    try {
        TAdmAlterTable builder(m_table);
        m_design.FillBuilder(builder, false, options(), *m_table);
        sql = m_table->Name.isEmpty() ? builder.BuildCreate() : builder.BuildAlter();
    } catch (const std::exception&) {
        // A design that does not build any more is kept as far as it went: nothing.
    }
    if (!sql.isEmpty())
        sqlview::KeepRecoveredSql(m_ui, m_settings.Store().filePath(), windowTitle(), sql.join(QStringLiteral("\r\n")));
    // Kept or said: closing asks nothing, the session ends either way.
    m_design.Saved = true;
}

void TfrmTblDesign::closeEvent(QCloseEvent* event)
{
    if (!m_closed && !CheckSaveChanges()) {
        event->ignore();
        return;
    }
    m_closed = true;
    QWidget::closeEvent(event);
}

bool TfrmTblDesign::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_F11) {
        if (m_database)
            m_host->ShowDatabaseWindow(*m_database);
        return true;
    }
    if (key != Qt::Key_F6)
        return QWidget::eventFilter(watched, event);
    if (watched == m_fields) {
        const int row = m_fields->currentRow();
        if (row < 0 || row >= int(m_design.Fields.size()))
            return true;
        const int page = PropertyPage(m_design.Fields[size_t(row)].Type);
        if (page == 0 || page == 1 || page == 2)
            m_editors[QStringLiteral("Length")]->setFocus();
        else if (page >= 3)
            m_editors[QStringLiteral("AllowNull")]->setFocus();
        return true;
    }
    if (watched == m_indexes) {
        m_indexType->setFocus();
        return true;
    }
    if (watched == m_indexType) {
        m_indexes->setFocus();
        return true;
    }
    for (const auto& [name, editor] : m_editors)
        if (watched == editor) {
            m_fields->setFocus();
            return true;
        }
    return QWidget::eventFilter(watched, event);
}

} // namespace quarim
