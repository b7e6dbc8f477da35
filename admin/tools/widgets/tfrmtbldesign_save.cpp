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
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/readonlyquery.h"
#include "platform/uiservice.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QTableWidget>

namespace quarim {

using namespace mysqlaccess;
using namespace tabledesign;

// The answer starts as no, so a Cancel or an exception leaves the caller with proceed false; sql
// is changed only when the statements were edited in the dialog.
void TfrmTblDesign::PreviewSQL(QStringList& sql, bool& proceed)
{
    proceed = false;
    try {
        TfrmSQLExecPreview preview(m_settings, m_ui, this);
        preview.mmoSQL()->SetLines(sql);
        // The memo's flag is cleared after filling, so the check below sees only edits made in the
        // dialog.
        preview.mmoSQL()->SetModified(false);
        if (preview.exec() != QDialog::Accepted)
            return;
        proceed = true;
        if (preview.mmoSQL()->Modified())
            sql = preview.mmoSQL()->Lines();
    } catch (const std::exception& e) {
        HandleException(m_ui, e);
        // An exception after OK still cancels the run.
        proceed = false;
    }
}

bool TfrmTblDesign::SaveTable(bool saveAs)
{
    // Both the table and its database must be set; without them nothing is built and false comes
    // back.
    if (!m_table || !m_database)
        return false;
    if (!postChecks())
        return false;
    TAdmAlterTable builder(m_table);
    // The builder's preview hook goes through PreviewSQL, the same dialog createCopy shows its
    // statements in.
    builder.OnPreview = [this](QStringList& sql, bool& proceed) { PreviewSQL(sql, proceed); };
    // A stored table is copied by the server, the design's changes made on the copy.
    const bool copying = saveAs && !m_table->Name.isEmpty();
    // The second argument is true only for Save As of a table with no name yet: saveAs true and
    // name "t1" gives copying true and passes false; saveAs true and an empty name passes true; a
    // plain save passes false.
    m_design.FillBuilder(builder, saveAs && !copying, options(), *m_table);
    // A new table or a Save As asks for a name; a plain save of a stored table goes on to
    // AlterTable below.
    if (m_table->Name.isEmpty() || saveAs) {
        TAdmTable* original = m_table;
        const QString originalName = m_table->Name;
        // Only a Yes to a taken name goes round again; every other path returns.
        for (;;) {
            const auto answer = m_ui.inputBox(QStringLiteral("Table Name"), QStringLiteral("Enter new table name"), m_lastName);
            const QString name = answer.value_or(QString()).trimmed();
            // A cancelled box gives an empty string, which ends the save with false.
            if (name.isEmpty())
                return false;
            // Kept so the next name box proposes the last name entered.
            m_lastName = name;
            if (m_database->FindTable(name)) {
                // The name is taken: Yes asks for another name, No or Cancel ends the save.
                if (m_ui.messageBox(QStringLiteral("Confirm"), kNameTaken, platform::MsgIcon::Question,
                                    platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes)
                    != platform::MsgYes)
                    return false;
                continue;
            }
            if (copying) {
                // On success a new table entry for the copy is added to the database, and the
                // designer shows and holds the copy from then on.
                if (!createCopy(builder, originalName, name)) {
                    m_ui.messageBox(kProgramCaption, kNotSaved, platform::MsgIcon::None);
                    return false;
                }
                TAdmTable* copy = m_database->Tables.AddItem(m_database);
                copy->Name = name;
                SetTable(copy);
                m_database->KeepTable(copy);
                if (m_tableAdded)
                    m_tableAdded(copy);
                // The design is emptied and the window set up again from the table just stored.
                m_design.Clear();
                SetupWindow();
                return true;
            }
            // Reached only for a table with no name, which is named and created in place.
            TAdmTable* target = m_table;
            if (!originalName.isEmpty()) {
                target = m_database->Tables.AddItem(m_database);
                SetTable(target);
            }
            target->Name = name;
            // The builder is pointed at the named table, so CreateTable builds under the entered
            // name.
            builder.Table = target;
            bool created = false;
            {
                // The hourglass covers only the server call and ends before any message box.
                Hourglass hourglass(m_database->Server().services());
                created = builder.CreateTable();
            }
            if (created) {
                // The stored table is kept by the database and announced through m_tableAdded.
                m_database->KeepTable(target);
                if (m_tableAdded)
                    m_tableAdded(target);
                m_design.Clear();
                SetupWindow();
                return true;
            }
            // After a failure the name is cleared, so the table stays new and the next save asks
            // for a name again.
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
    // A plain save of a stored table: the changes go to the server as an alter.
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

QStringList TfrmTblDesign::foreignKeysOf(const QString& table)
{
    // The table's server is used, so m_table must be set; the name is escaped because it sits
    // inside a quoted literal.
    TMySQLServer& server = *m_table->Server;
    const std::unique_ptr<TMySQLDataset> query = mysqlaccess::OpenReadOnlyQuery(
        server,
        QStringLiteral("select CONSTRAINT_NAME from information_schema.REFERENTIAL_CONSTRAINTS where "
                       "CONSTRAINT_SCHEMA = database() and TABLE_NAME = '%1' order by CONSTRAINT_NAME")
            .arg(server.EscapeString(table)));
    QStringList names;
    // One name per foreign key of the table, in name order; an empty list when it has none.
    for (; !query->Eof(); query->Next())
        names << query->Fields(0)->AsString();
    return names;
}

QString TfrmTblDesign::nextAutoIncrement(const QString& table)
{
    TMySQLServer& server = *m_table->Server;
    const std::unique_ptr<TMySQLDataset> query = mysqlaccess::OpenReadOnlyQuery(
        server,
        QStringLiteral("select AUTO_INCREMENT from information_schema.TABLES where TABLE_SCHEMA = database() "
                       "and TABLE_NAME = '%1' and AUTO_INCREMENT > 1")
            .arg(server.EscapeString(table)));
    // No row, which is also the case for a counter of 1 since the query asks for more than 1, or
    // NULL gives empty: a counter of 1 yields "", one of 42 yields "42".
    return query->Eof() || query->Fields(0)->IsNull() ? QString() : query->Fields(0)->AsString();
}

bool TfrmTblDesign::createCopy(TAdmAlterTable& builder, const QString& originalName, const QString& name)
{
    TMySQLServer* server = m_table->Server;
    const QString copy = AdmQuoteName(server, name);
    // The first statement creates the copy from the original on the server.
    QStringList statements{QStringLiteral("create table %1 like %2").arg(copy, AdmQuoteName(server, originalName))};
    QString silent;
    try {
        // A foreign key's name is the database's, so the server copies none.
        const QStringList foreignKeys = foreignKeysOf(originalName);
        // With foreign keys present, only Yes goes on; No is the default button.
        if (!foreignKeys.isEmpty()
            && m_ui.messageBox(QStringLiteral("Confirm"),
                               QStringLiteral("The copy %1 gets every column, index, check, partition and option of %2 "
                                              "but not its foreign keys: %3.\n\rSave the copy without them?")
                                   .arg(copy, AdmQuoteName(server, originalName), foreignKeys.join(QStringLiteral(", "))),
                               platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo, platform::MsgNo)
                != platform::MsgYes)
            return false;
        // The design's changes, made on the copy.
        QStringList changes = builder.BuildAlter();
        // The first line of the builder's alter is dropped, and a line naming the copy is put in
        // front below, so the rest of the changes apply to the copy.
        if (!changes.isEmpty())
            changes.removeFirst();
        // The server starts a copy's counter afresh; the original's next value goes
        // along unless the design sets one.
        const QString next = nextAutoIncrement(originalName);
        // With next "42" and no changes, changes becomes ["auto_increment=42"]; with changes
        // present, ", auto_increment=42" is added as its own last line.
        if (!next.isEmpty() && !changes.join(QString()).contains(QLatin1String("auto_increment=")))
            changes << (changes.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("auto_increment=") + next;
        if (!changes.isEmpty())
            statements << (QStringList{QStringLiteral("alter table ") + copy} + changes).join(QStringLiteral("\r\n"));
        // The copy holds the original's values: what the changes cut there, counted here.
        silent = builder.SilentlyAlteredValues();
    } catch (const std::exception& e) {
        HandleException(m_ui, e);
        return false;
    }
    // One statement after another, a line of ";" between them in the preview.
    const QString separator = QStringLiteral(";");
    QStringList lines;
    for (const QString& statement : std::as_const(statements))
        lines << (lines.isEmpty() ? QStringList() : QStringList{separator}) + statement.split(QStringLiteral("\r\n"));
    // The text as shown is kept so that any edit in the preview can be detected below.
    const QStringList shown = lines;
    bool proceed = false;
    PreviewSQL(lines, proceed);
    if (!proceed)
        return false;
    const bool edited = lines != shown;
    if (edited) {
        statements.clear();
        QStringList current;
        // The trailing separator flushes the last statement; lines that are only ";" split
        // statements, and blank statements are dropped.
        for (const QString& line : std::as_const(lines) + QStringList{separator}) {
            if (line.trimmed() != separator) {
                current << line;
                continue;
            }
            if (!current.join(QString()).trimmed().isEmpty())
                statements << current.join(QStringLiteral("\r\n"));
            current.clear();
        }
    }
    Hourglass hourglass(m_database->Server().services());
    // Statements run in order; the first failure stops the run.
    for (qsizetype i = 0; i < statements.size(); ++i) {
        try {
            server->ExecSQL(statements[i]);
        } catch (const std::exception& e) {
            HandleException(m_ui, e);
            // The copy made a moment ago goes again, so no half-made copy stays.
            if (i > 0 && !edited) {
                try {
                    server->ExecSQL(QStringLiteral("drop table ") + copy);
                } catch (const std::exception& dropError) {
                    HandleException(m_ui, dropError);
                }
            }
            return false;
        }
    }
    if (!silent.isEmpty())
        m_ui.messageBox(QStringLiteral("Information"), silent, platform::MsgIcon::Warning);
    return true;
}

bool TfrmTblDesign::CheckSaveChanges()
{
    // Kept at the session's end: a save the ending cut short asks nothing again.
    if (m_design.Saved || m_workKept)
        return true;
    // The frame comes to the front so the question shows over the right window.
    if (auto* frame = parentWidget())
        frame->raise();
    const platform::MsgButton answer = m_ui.messageBox(
        QStringLiteral("Confirm"), SaveQuestion(m_table ? m_table->Name : QString()), platform::MsgIcon::Question,
        platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes);
    // Cancel keeps the window open; Yes makes Saved the result of a plain save; No marks the
    // design saved, so the close goes on without asking again.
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
    // Set before the early return, so any later CheckSaveChanges answers true without a question.
    m_workKept = true;
    if (m_design.Saved || !m_table || !m_database)
        return;
    QStringList sql;
    try {
        TAdmAlterTable builder(m_table);
        // Built as a plain save: a create for a table with no name, an alter for a stored one.
        m_design.FillBuilder(builder, false, options(), *m_table);
        sql = m_table->Name.isEmpty() ? builder.BuildCreate() : builder.BuildAlter();
    } catch (const std::exception&) {
        // A design that does not build any more is kept as far as it went: nothing.
    }
    // When nothing was built, or building threw, no recovery file is written.
    if (!sql.isEmpty())
        sqlview::KeepRecoveredSql(m_ui, m_settings.Store().filePath(), windowTitle(), sql.join(QStringLiteral("\r\n")));
    // Kept or said: closing asks nothing, the session ends either way.
    m_design.Saved = true;
}

void TfrmTblDesign::closeEvent(QCloseEvent* event)
{
    // Once a close has been accepted, later close events do not ask again.
    if (!m_closed && !CheckSaveChanges()) {
        event->ignore();
        return;
    }
    m_closed = true;
    QWidget::closeEvent(event);
}

bool TfrmTblDesign::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are handled; F11 from any watched widget shows the database window and is
    // consumed even without a database.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_F11) {
        if (m_database)
            m_host->ShowDatabaseWindow(*m_database);
        return true;
    }
    // F6 moves focus between each grid and the editors that belong to it.
    if (key != Qt::Key_F6)
        return QWidget::eventFilter(watched, event);
    if (watched == m_fields) {
        const int row = m_fields->currentRow();
        if (row < 0 || row >= int(m_design.Fields.size()))
            return true;
        // Pages 0 to 2 have a Length editor and pages 3 and up an AllowNull editor; any other page
        // focuses nothing, but the key is still consumed.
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
    // From any property editor, F6 goes back to the fields grid.
    for (const auto& [name, editor] : m_editors)
        if (watched == editor) {
            m_fields->setFocus();
            return true;
        }
    return QWidget::eventFilter(watched, event);
}

} // namespace quarim
