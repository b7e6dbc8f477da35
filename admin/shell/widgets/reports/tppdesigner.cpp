/*
 * Runs the modal report designer, which edits the report template held by the report objects: its
 * title, its SQL lines and a column list of field, caption and width. markModified writes every
 * edit straight back into the template and flags it modified, while m_loading silences these
 * writes whenever the code itself fills the widgets. Opening, saving and the close check are
 * handed to the report objects, which get this dialog and, for the close check, a callback that
 * saves. Columns can be filled from the fields the SQL returns, the SQL can come from the query
 * builder, and Preview prints the stored template.
 */
#include "admin/shell/widgets/reports/tppdesigner.h"

#include "admin/shell/reports/reportdocs.h"
#include "admin/shell/widgets/reports/tdaquerybuilder.h"
#include "admin/shell/widgets/reports/treportobjects.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/uiservice.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <tuple>

namespace quarim {

namespace {

// Cell column indices of the columns grid; ccCount is their number.
enum ColumnCol { ccField, ccCaption, ccWidth, ccCount };
// Widths guessed from a field's display width are kMmPerCharacter millimetres per character, kept
// within these bounds. For example, 3 characters give 6, raised to 10; 25 give 50; 60 give 120,
// cut to 80.
constexpr int kMinColumnMm = 10;
constexpr int kMaxColumnMm = 80;
constexpr int kMmPerCharacter = 2;
const QString kErrorCaption = QStringLiteral("Error");

void showError(platform::UiService& ui, const std::exception& e)
{
    ui.messageBox(kErrorCaption, mysqlaccess::MessageOf(e), platform::MsgIcon::Error);
}

} // namespace

TppDesigner::TppDesigner(TReportObjects& objects, QWidget* parent)
    : QDialog(parent)
    , m_objects(objects)
{
    setObjectName(QStringLiteral("ppDesigner"));
    setWindowTitle(QStringLiteral("ReportBuilder"));
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    layout->setMenuBar(menu);
    QMenu* file = menu->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open..."), this, &TppDesigner::Open);
    // From the menu a failed save has been shown by the save itself.
    file->addAction(QStringLiteral("&Save"), this, [this] { std::ignore = Save(); })->setObjectName(QStringLiteral("mnuSave"));
    file->addAction(QStringLiteral("Save &As..."), this, [this] { std::ignore = SaveAs(); });
    file->addSeparator();
    file->addAction(QStringLiteral("Print Pre&view"), this, &TppDesigner::Preview);
    file->addSeparator();
    // Close rejects, which goes through done and so through the close check.
    file->addAction(QStringLiteral("&Close"), this, &QDialog::reject);
    QMenu* help = menu->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&Contents"), this, [this] {
        if (m_objects.OnReportHelp)
            m_objects.OnReportHelp();
    });

    auto* form = new QFormLayout;
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("edTitle"));
    form->addRow(QStringLiteral("&Title:"), m_title);
    layout->addLayout(form);

    m_sql = new QPlainTextEdit(this);
    m_sql->setObjectName(QStringLiteral("memSQL"));
    m_sql->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_sql, 1);
    auto* sqlButtons = new QHBoxLayout;
    auto* builder = new QPushButton(QStringLiteral("&Query Builder..."), this);
    connect(builder, &QPushButton::clicked, this, &TppDesigner::RunQueryBuilder);
    auto* fields = new QPushButton(QStringLiteral("&Fields from SQL"), this);
    connect(fields, &QPushButton::clicked, this, &TppDesigner::FillColumnsFromSQL);
    auto* preview = new QPushButton(QStringLiteral("Pre&view"), this);
    connect(preview, &QPushButton::clicked, this, &TppDesigner::Preview);
    sqlButtons->addWidget(builder);
    sqlButtons->addWidget(fields);
    sqlButtons->addStretch();
    sqlButtons->addWidget(preview);
    layout->addLayout(sqlButtons);

    m_columns = new QTableWidget(0, ccCount, this);
    m_columns->setObjectName(QStringLiteral("grdColumns"));
    mysqlaccess::showOnOneLine(m_columns);
    m_columns->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Caption"), QStringLiteral("Width (mm)")});
    m_columns->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_columns, 1);
    auto* columnButtons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add Column"), this);
    // addColumnRow mutes the signals of the row it adds, so markModified is called once
    // afterwards.
    connect(add, &QPushButton::clicked, this, [this] {
        addColumnRow(QString(), QString(), TReportTemplate::kDefaultColumnWidthMm);
        markModified();
    });
    auto* remove = new QPushButton(QStringLiteral("&Remove Column"), this);
    connect(remove, &QPushButton::clicked, this, [this] {
        // Does nothing when no row is current.
        if (m_columns->currentRow() < 0)
            return;
        m_columns->removeRow(m_columns->currentRow());
        markModified();
    });
    columnButtons->addWidget(add);
    columnButtons->addWidget(remove);
    columnButtons->addStretch();
    layout->addLayout(columnButtons);

    // Each change rewrites the whole template. These connections are made before loadFromTemplate,
    // whose own changes m_loading silences.
    connect(m_title, &QLineEdit::textChanged, this, &TppDesigner::markModified);
    connect(m_sql, &QPlainTextEdit::textChanged, this, &TppDesigner::markModified);
    connect(m_columns, &QTableWidget::itemChanged, this, &TppDesigner::markModified);
    resize(760, 560);
    loadFromTemplate();
}

// Clears the pointer that ShowDesigner gave the objects, so they hold none once the dialog is
// gone.
TppDesigner::~TppDesigner()
{
    m_objects.SetDesigner(nullptr);
}

// The report objects decide whether closing may go on. They are handed Save as the way to save
// first, and a false answer keeps the designer open.
bool TppDesigner::closeQuery()
{
    return m_objects.ppDesignerCloseQuery([this] { return Save(); });
}

// m_loading stays set for the whole fill, so the widgets' change signals neither write a
// half-loaded form back nor flag the template modified. The SQL lines are joined with newlines for
// the editor.
void TppDesigner::loadFromTemplate()
{
    const TReportTemplate& report = m_objects.ppReport().Template;
    m_loading = true;
    m_title->setText(report.Title);
    m_sql->setPlainText(report.SQL.join(QLatin1Char('\n')));
    m_columns->setRowCount(0);
    for (const TReportColumn& column : report.Columns)
        addColumnRow(column.FieldName, column.Caption, column.WidthMm);
    m_loading = false;
}

// Copies every widget into the template and replaces its column list. An empty editor gives no SQL
// lines rather than one empty line, field names are trimmed, and a row without a spin box gets
// width 0.
void TppDesigner::storeToTemplate()
{
    TReportTemplate& report = m_objects.ppReport().Template;
    report.Title = m_title->text();
    const QString sql = m_sql->toPlainText();
    report.SQL = sql.isEmpty() ? QStringList() : sql.split(QLatin1Char('\n'));
    report.Columns.clear();
    for (int row = 0; row < m_columns->rowCount(); ++row) {
        const auto text = [&](int col) { return m_columns->item(row, col) ? m_columns->item(row, col)->text() : QString(); };
        const auto* width = qobject_cast<QSpinBox*>(m_columns->cellWidget(row, ccWidth));
        report.Columns.push_back({text(ccField).trimmed(), text(ccCaption), width ? width->value() : 0});
    }
}

// Ignored while loading. Otherwise it keeps the template in step with the form on each edit.
void TppDesigner::markModified()
{
    if (m_loading)
        return;
    storeToTemplate();
    m_objects.ppReport().Template.Modified = true;
}

// Saves m_loading and restores it at the end, so calls from loadFromTemplate or FillColumnsFromSQL
// leave it set. A lone call mutes only the itemChanged signals of its own setItem calls.
void TppDesigner::addColumnRow(const QString& field, const QString& caption, int widthMm)
{
    const bool loading = m_loading;
    m_loading = true;
    const int row = m_columns->rowCount();
    m_columns->insertRow(row);
    m_columns->setItem(row, ccField, new QTableWidgetItem(field));
    m_columns->setItem(row, ccCaption, new QTableWidgetItem(caption));
    auto* width = new QSpinBox(m_columns);
    // The file reader's own range: a stored width shows, and is saved, as it is.
    width->setRange(0, TReportTemplate::kMaxColumnWidthMm);
    // setValue clamps to the spin box's current range, so the range must be set first or a larger
    // width would be cut.
    width->setValue(widthMm);
    // Connected only after setValue, so filling the box emits nothing here.
    connect(width, &QSpinBox::valueChanged, this, &TppDesigner::markModified);
    m_columns->setCellWidget(row, ccWidth, width);
    m_loading = loading;
}

// Stores the form first so the saved file matches the widgets. Any exception is shown and reported
// as false.
bool TppDesigner::saveTo(const QString& fileName)
{
    storeToTemplate();
    try {
        return m_objects.ppDesignerCustomSaveDoc(*this, fileName);
    } catch (const std::exception& e) {
        showError(m_objects.Ui(), e);
        return false;
    }
}

// A template with no file name yet goes to Save As.
bool TppDesigner::Save()
{
    const QString fileName = m_objects.ppReport().Template.FileName;
    if (fileName.isEmpty())
        return SaveAs();
    return saveTo(fileName);
}

bool TppDesigner::SaveAs()
{
    // With no report database, the dialog opens with an empty folder.
    const QString folder = m_objects.ReportDatabase ? reportdocs::DefaultFolder(*m_objects.ReportDatabase) : QString();
    const platform::FileChoice chosen = m_objects.Ui().saveFileName({.caption = QStringLiteral("Save Report"),
                                                                     .folder = folder,
                                                                     .filter = reportdocs::kFilter,
                                                                     .defaultExt = reportdocs::kExtension});
    // A cancelled dialog saves nothing and returns false.
    if (chosen.cancelled())
        return false;
    return saveTo(chosen.path);
}

void TppDesigner::Open()
{
    // Unsaved changes are dealt with before a file is asked for; if the check refuses, the open is
    // abandoned.
    if (!closeQuery())
        return;
    const QString folder = m_objects.ReportDatabase ? reportdocs::DefaultFolder(*m_objects.ReportDatabase) : QString();
    const QString fileName
        = m_objects.Ui()
              .openFileName({.caption = QStringLiteral("Open Report"), .folder = folder, .filter = reportdocs::kFilter})
              .path;
    // An empty path, as when the dialog is cancelled, leaves the current report loaded.
    if (fileName.isEmpty())
        return;
    try {
        m_objects.ppDesignerCustomOpenDoc(*this, fileName);
    } catch (const std::exception& e) {
        showError(m_objects.Ui(), e);
    }
    // Reloads even after a failed open, so the form shows whatever the template now holds.
    loadFromTemplate();
}

void TppDesigner::FillColumnsFromSQL()
{
    // Stores first, so the fields are asked for the SQL in the editor rather than the SQL last
    // stored.
    storeToTemplate();
    std::vector<TppField> fields;
    try {
        TdaMySQLDataset dataset(m_objects.Servers());
        dataset.SetDatabaseName(kThisDB);
        dataset.GetFieldsForSQL(fields, m_objects.ppReport().Template.SQL);
    } catch (const std::exception& e) {
        showError(m_objects.Ui(), e);
        // On failure, the column list is left as it was.
        return;
    }
    // The old rows are replaced by one row per field, with both field and caption set to the
    // field's alias, all under one m_loading span. A single markModified then stores the new list.
    m_loading = true;
    m_columns->setRowCount(0);
    for (const TppField& field : fields)
        addColumnRow(field.FieldAlias, field.FieldAlias,
                     std::clamp(field.DisplayWidth * kMmPerCharacter, kMinColumnMm, kMaxColumnMm));
    m_loading = false;
    markModified();
}

void TppDesigner::RunQueryBuilder()
{
    TdaQueryBuilder builder(m_objects.Ui(), m_objects.Session(), this);
    // Cancelling leaves the SQL as it was. On OK, setPlainText fires textChanged, so the new SQL
    // is stored and flagged modified.
    if (builder.exec() != QDialog::Accepted)
        return;
    m_sql->setPlainText(builder.SQLText().join(QLatin1Char('\n')));
}

void TppDesigner::Preview()
{
    // Stores first so the preview shows unsaved edits.
    storeToTemplate();
    try {
        m_objects.ppReport().Print(m_objects.Servers(), this);
    } catch (const std::exception& e) {
        showError(m_objects.Ui(), e);
    }
}

// Both accept and reject end here. The form is stored before the close check, so the report
// objects judge the current state. If the check refuses, the dialog stays open.
void TppDesigner::done(int result)
{
    storeToTemplate();
    if (!closeQuery())
        return;
    m_objects.ppDesignerClose();
    QDialog::done(result);
}

void ShowDesigner(TReportObjects& objects, const QString& caption, QWidget* parent)
{
    TppDesigner designer(objects, parent);
    designer.setWindowTitle(caption);
    // Registered before exec and cleared again by the destructor when designer leaves scope.
    objects.SetDesigner(&designer);
    designer.exec();
}

} // namespace quarim
