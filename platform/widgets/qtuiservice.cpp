/*
 * Answers the program's UiService calls with Qt dialogs: message and input boxes, a login form,
 * file and folder choosers, a message that does not wait, and a grid of name/value pairs. Each
 * waiting dialog is made on the stack over ownerWindow() (the name/value grid over the active
 * window), run with exec(), and its result turned back into the service's types; cancelling gives
 * an empty or absent answer. The toQt and fromQt helpers translate button and icon values both
 * ways. setUpFileDialog and fileDialogChoice are shared with other file dialogs.
 * makeProgramUiService picks between these dialogs and a logging service.
 */
#include "platform/widgets/qtuiservice.h"

#include "platform/filedialogfilter.h"
#include "platform/widgets/dialogunits.h"
#include "platform/widgets/filedialogtexts.h"
#include "platform/widgets/programwindows.h"
#include "platform/widgets/windowtitle.h"

#include <QApplication>
#include <QEvent>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QTreeView>

#include <algorithm>
#include <functional>

namespace platform {
namespace {

// Each Msg flag that is set adds its QMessageBox button; other bits add nothing, and no flags give
// an empty set.
QMessageBox::StandardButtons toQt(MsgButtons buttons)
{
    QMessageBox::StandardButtons result;
    if (buttons & MsgOk)
        result |= QMessageBox::Ok;
    if (buttons & MsgCancel)
        result |= QMessageBox::Cancel;
    if (buttons & MsgYes)
        result |= QMessageBox::Yes;
    if (buttons & MsgNo)
        result |= QMessageBox::No;
    if (buttons & MsgAbort)
        result |= QMessageBox::Abort;
    if (buttons & MsgRetry)
        result |= QMessageBox::Retry;
    if (buttons & MsgIgnore)
        result |= QMessageBox::Ignore;
    return result;
}

// Turns the code exec() returned back into a button; any code not listed, Cancel included, reads
// as MsgCancel.
MsgButton fromQt(int button)
{
    switch (button) {
    case QMessageBox::Ok:
        return MsgOk;
    case QMessageBox::Yes:
        return MsgYes;
    case QMessageBox::No:
        return MsgNo;
    case QMessageBox::Abort:
        return MsgAbort;
    case QMessageBox::Retry:
        return MsgRetry;
    case QMessageBox::Ignore:
        return MsgIgnore;
    default:
        return MsgCancel;
    }
}

// None, and any value the switch does not name, gives a box without an icon.
QMessageBox::Icon toQt(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Least size of a file dialog, in pixels; one that opens larger keeps its own size.
constexpr int kFileDialogWidth = 760;
constexpr int kFileDialogHeight = 460;

// A message box sizes itself to its text and buttons whenever it is shown; a
// spacer as wide as the title (less the box's margins) under its rows keeps it
// from getting narrower than that.
void keepTitleWhole(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    // Only a box whose layout is a grid gets the spacer; any other is left as it is.
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = titleRoom(box) - margins.left() - margins.right();
    // The spacer takes a new last row spanning every column, so it widens the box without moving
    // the existing rows.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1, grid->columnCount());
}

FileChoice runFileDialog(const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(ownerWindow(), request.caption, request.folder);
    setUpFileDialog(dialog, request, mode);
    // Qt's own dialog opens small enough to cut its column titles and file sizes.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int column = 1; column < details->header()->count(); ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // The places on the left ("Computer") whole.
    if (auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar")))
        places->setMinimumWidth(places->sizeHintForColumn(0) + 2 * places->frameWidth()
                                + places->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // Each side grows separately: a dialog of 600 x 500 becomes 760 x 500.
    dialog.resize(std::max(dialog.width(), kFileDialogWidth), std::max(dialog.height(), kFileDialogHeight));
    // A cancelled dialog gives an empty FileChoice.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return fileDialogChoice(dialog);
}

class QtUiService final : public UiService {
public:
    MsgButton messageBox(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                         MsgButton defaultButton) override
    {
        QMessageBox box(toQt(icon), caption, text, toQt(buttons), ownerWindow());
        // The button defaultAnswer picks is turned into a one-flag set, then into the single
        // StandardButton the box takes: MsgYes among Yes|No becomes QMessageBox::Yes.
        box.setDefaultButton(QMessageBox::StandardButton(int(toQt(MsgButtons(defaultAnswer(buttons, defaultButton))))));
        keepTitleWhole(box);
        return fromQt(box.exec());
    }

    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& defaultValue,
                                    bool password) override
    {
        QInputDialog dialog(ownerWindow());
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        dialog.setTextValue(defaultValue);
        // The box is as large as its contents and cannot be resized (a window manager
        // then draws no handle under its buttons); the title's room goes to the edit,
        // as the dialog's own layout would undo a least width given to the window. The
        // dialog makes its edit and layout when it is first measured.
        static_cast<void>(dialog.sizeHint());
        // When the edit or layout is not found, the dialog keeps Qt's own size.
        if (auto* edit = dialog.findChild<QLineEdit*>(); edit && dialog.layout()) {
            const QMargins margins = dialog.layout()->contentsMargins();
            edit->setMinimumWidth(std::max(edit->minimumWidth(), titleRoom(dialog) - margins.left() - margins.right()));
            // The box is fixed at its size hint, which now includes the widened edit.
            dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
        }
        // Absent on cancel, so an accepted empty text stays distinct from no answer.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }

    // The labels are fixed English text. Cancel gives no credentials; OK returns both fields as
    // typed.
    std::optional<Credentials> login(const QString& caption, const Credentials& defaults) override
    {
        QDialog dialog(ownerWindow());
        dialog.setWindowTitle(caption);
        auto* layout = new QFormLayout(&dialog);
        auto* user = new QLineEdit(defaults.user, &dialog);
        auto* password = new QLineEdit(defaults.password, &dialog);
        password->setEchoMode(QLineEdit::Password);
        layout->addRow(QStringLiteral("User name:"), user);
        layout->addRow(QStringLiteral("Password:"), password);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        layout->addRow(buttons);
        // Without these connections OK and Cancel would not close the dialog, and exec() would not
        // return.
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return Credentials{user->text(), password->text()};
    }

    FileChoice openFileName(const FileDialogRequest& request) override { return runFileDialog(request, QFileDialog::AcceptOpen); }

    FileChoice saveFileName(const FileDialogRequest& request) override { return runFileDialog(request, QFileDialog::AcceptSave); }

    // Only folders are listed; cancelling or choosing nothing gives an empty string, otherwise the
    // first selected path.
    QString folderName(const QString& caption, const QString& folder) override
    {
        QFileDialog dialog(ownerWindow(), caption, folder);
        useProgramTexts(dialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }

    void showMessage(const QString& caption, const QString& text) override
    {
        // Made on the heap without a parent and deleted once closed, so the call returns at once
        // instead of waiting.
        auto* box = new QMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        keepTitleWhole(*box);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        box->setModal(false);
        // Its own window (it outlives a dialog that was on top, and that dialog
        // does not block it), placed over that one once shown, when its size is known.
        QWidget* owner = ownerWindow();
        showNonModal(*box);
        // Placed after it is shown, with its final size; move() marks the box as placed, so the
        // owner centring of GuiProgram leaves it where it is put.
        centreOver(*box, owner);
    }

    bool nameValueList(const QString& caption, const QString& prompt, const QStringList& items) override
    {
        // A tool window over the active window, laid out by hand in dialog units scaled by the
        // font's average character size.
        QDialog dialog(QApplication::activeWindow(), Qt::Tool);
        dialog.setWindowTitle(caption);
        const DialogUnits du(GetAveCharSize(dialog.fontMetrics()));
        // Starting size of 180 x 163 units; the offsets below are taken from this size.
        dialog.resize(du.x(180), du.y(163));
        auto* label = new QLabel(prompt, &dialog);
        label->move(du.x(4), du.y(4));
        auto* grid = new QTableWidget(&dialog);
        grid->setObjectName(QStringLiteral("grid"));
        grid->setFrameShape(QFrame::NoFrame);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        // Each row is eight vertical units high plus four pixels.
        grid->verticalHeader()->setDefaultSectionSize(du.y(8) + 4);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // One grid row for each pair nameValueRows returns.
        const auto rows = nameValueRows(items);
        grid->setColumnCount(2);
        grid->setRowCount(int(rows.size()));
        // Each column as wide as its widest text in pixels ("Connection Name" is wider
        // than fifteen average letters), the window as wide as both, up to the screen.
        const QFontMetrics metrics(grid->font());
        constexpr int kCellPadding = 12;
        int widestName = 0;
        int widestValue = 0;
        for (int row = 0; row < rows.size(); ++row) {
            auto* name = new QTableWidgetItem(rows[row].first);
            // The name column is filled in the button colour, setting names apart from values.
            name->setBackground(dialog.palette().button());
            grid->setItem(row, 0, name);
            grid->setItem(row, 1, new QTableWidgetItem(rows[row].second));
            widestName = std::max(widestName, metrics.horizontalAdvance(rows[row].first));
            widestValue = std::max(widestValue, metrics.horizontalAdvance(rows[row].second));
        }
        grid->setColumnWidth(0, widestName + kCellPadding);
        grid->setColumnWidth(1, widestValue + kCellPadding);
        // Both columns, the scroll bar, four horizontal units of margin on each side and four
        // pixels: columns of 100 and 200, a 16-pixel bar and du.x(4) = 6 give 332.
        const int needed = grid->columnWidth(0) + grid->columnWidth(1) + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
            + 2 * du.x(4) + 4;
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Capped at nine tenths of the primary screen's free width (1728 of 1920); with no screen
        // there is no cap. The window never gets narrower than its starting width.
        const int most = screen ? screen->availableGeometry().width() * 9 / 10 : needed;
        dialog.resize(std::max(dialog.width(), std::min(needed, most)), dialog.height());
        auto* ok = new QPushButton(QStringLiteral("&OK"), &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        // The grid follows the window on all sides, the button its bottom left corner.
        const int gridRight = du.x(180) - du.x(4) - du.x(174);
        const int gridBottom = du.y(163) - du.y(16) - du.y(130);
        const int buttonBottom = du.y(163) - du.y(148);
        // Recomputes both geometries from the dialog's current size, keeping those distances, so
        // the grid stretches and the button keeps its place from the bottom edge.
        auto place = [=, &dialog] {
            grid->setGeometry(du.x(4), du.y(16), dialog.width() - du.x(4) - gridRight, dialog.height() - du.y(16) - gridBottom);
            // The button sits 65 units in, 50 x 14 units in size.
            ok->setGeometry(du.x(65), dialog.height() - buttonBottom, du.x(50), du.y(14));
        };
        place();
        // Calls place on each Resize event of the dialog and returns false, so the dialog still
        // handles the event; it is the dialog's child and goes with it.
        class Resizer : public QObject {
        public:
            explicit Resizer(std::function<void()> f, QObject* parent)
                : QObject(parent)
                , m_f(std::move(f))
            {
            }
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Resize)
                    m_f();
                return false;
            }

        private:
            std::function<void()> m_f;
        };
        dialog.installEventFilter(new Resizer(place, &dialog));
        // True only when OK accepts; closing the window gives false.
        return dialog.exec() == QDialog::Accepted;
    }
};

} // namespace

void setUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    useProgramTexts(dialog);
    dialog.setAcceptMode(mode);
    // Open accepts only an existing file; save accepts any name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Overwrite confirmation is on only when the request asks for it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    const QStringList filters = qtNameFilters(request.filter);
    // Filters are set only when the request yields some; the one at filterIndex is then selected.
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(nameFilterAt(filters, request.filterIndex));
    }
    QString suffix = request.defaultExt;
    // A leading dot is dropped: ".txt" becomes "txt".
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
}

FileChoice fileDialogChoice(const QFileDialog& dialog)
{
    // Empty when nothing is selected; otherwise the first path with the index of the filter
    // chosen.
    if (dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().constFirst(), filterIndexOf(dialog.nameFilters(), dialog.selectedNameFilter())};
}

std::unique_ptr<UiService> makeQtUiService()
{
    return std::make_unique<QtUiService>();
}

std::unique_ptr<UiService> makeProgramUiService()
{
    // A non-empty UI_LOG hands its value to the logging service; unset or empty, the Qt dialogs
    // answer.
    const QString log = qEnvironmentVariable("UI_LOG");
    return log.isEmpty() ? makeQtUiService() : makeLogUiService(log);
}

} // namespace platform
