/*
 * A window for viewing and editing one BLOB field of a dataset across three tabs. General shows
 * the bytes as text or hex, Text edits them as text, and Image shows a decoded picture with zoom
 * and hand scrolling. m_blob holds the bytes: LoadFromField reads them, ShowContent renders the
 * current tab from them, TakeEdits turns tab edits back into bytes, and WriteToField stores them.
 * Actions are created by object name and found again by name for the tool bar, menus and
 * RunAction, and each reports its exceptions in an error box. Bytes arrive from a file dialog, a
 * drop, or an external tool's saved file, and each accepted file is written to the field at once.
 */
#include "admin/tools/widgets/tfrmblob.h"

#include "admin/grid/widgets/tdbnavigator.h"
#include "admin/shell/extools.h"
#include "admin/tools/tableviewhost.h"
#include "mysqlaccess/databaseerror.h"
#include "platform/files.h"
#include "platform/replacingfile.h"
#include "platform/uiservice.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cerrno>

#include <algorithm>

namespace quarim {

namespace {

const QString kAllFiles = QStringLiteral("All Files (*.*)|*.*");
constexpr int kClientWidth = 582;
constexpr int kClientHeight = 407;
constexpr int kPercent = 100;
// These caps apply to the Text tab: a line longer than 65536 characters, or a text of more than 4
// << 20 = 4194304 characters, is shown as a refusal instead.
constexpr qsizetype kLongestEditedLine = 65536;
constexpr qsizetype kLargestEditedText = qsizetype(4) << 20;

} // namespace

// Without a host a default one is made, so m_host is never null.
TfrmBlob::TfrmBlob(platform::UiService& ui, std::shared_ptr<TableViewHost> host, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
    , m_host(host ? std::move(host) : std::make_shared<TableViewHost>())
{
    setObjectName(QStringLiteral("frmBlob"));
    setWindowTitle(kBlobCaption);
    // Enables dragEnterEvent and dropEvent, which load a dropped local file.
    setAcceptDrops(true);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    m_pages->setDocumentMode(true);

    auto* general = new QWidget(m_pages);
    m_normal = new QRadioButton(QStringLiteral("Normal:"), general);
    m_normal->setChecked(true);
    m_hex = new QRadioButton(QStringLiteral("Hex:"), general);
    m_viewer = new QPlainTextEdit(general);
    m_viewer->setObjectName(QStringLiteral("Viewer"));
    m_viewer->setReadOnly(true);
    m_viewer->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-pitch font keeps the viewer's columns aligned, in hex mode especially.
    QFont fixed(QStringLiteral("Monospace"), 9);
    fixed.setStyleHint(QFont::TypeWriter);
    m_viewer->setFont(fixed);
    // The two radio buttons share a parent and are exclusive, so checking either one emits toggled
    // on m_hex.
    connect(m_hex, &QRadioButton::toggled, this, [this](bool on) { SetHexMode(on); });
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_normal);
    modes->addWidget(m_hex);
    modes->addStretch(1);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->setContentsMargins(0, 0, 0, 0);
    generalLayout->addLayout(modes);
    generalLayout->addWidget(m_viewer, 1);
    m_pages->addTab(general, QStringLiteral("&General"));

    m_memo = new QPlainTextEdit(m_pages);
    m_memo->setObjectName(QStringLiteral("Memo"));
    // A custom menu policy lets the memo show the window's popEdit menu instead of its built-in
    // one.
    m_memo->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pages->addTab(m_memo, QStringLiteral("&Text"));
    m_pages->addTab(buildImagePage(), QStringLiteral("&Image"));
    // Each tab switch renders the new tab afresh from the bytes held in m_blob.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { ShowContent(); });

    m_dbNav = new TDBNavigator(m_ui, this);
    m_sizeText = new QLabel(BlobContent::SizeText(0), this);
    m_sizeText->setObjectName(QStringLiteral("SizeText"));
    m_sizeText->setMinimumWidth(80);
    m_typeText = new QLabel(QStringLiteral("Unknown"), this);
    m_typeText->setObjectName(QStringLiteral("TypeText"));
    // Room for the longest type the window names, so "Image (…)" reads whole.
    m_typeText->setMinimumWidth(m_typeText->fontMetrics().horizontalAdvance(
        BlobContent::TypeText(false, BlobContent::ImageDescription(QByteArrayLiteral("png")))));
    // The navigator above the size and type: side by side they made the window wider
    // than the area beside the navigator tree of a program window of 800 pixels.
    auto* navigation = new QHBoxLayout;
    navigation->addWidget(m_dbNav);
    navigation->addStretch(1);
    auto* facts = new QHBoxLayout;
    facts->addWidget(new QLabel(QStringLiteral("Size"), this));
    facts->addWidget(m_sizeText);
    facts->addWidget(new QLabel(QStringLiteral("Type"), this));
    facts->addWidget(m_typeText, 1);
    auto* bottom = new QVBoxLayout;
    bottom->addLayout(navigation);
    bottom->addLayout(facts);

    // Rebuilt each time it is about to show, so it lists the tools as they are at that moment.
    m_popExTools = new QMenu(this);
    m_popExTools->setObjectName(QStringLiteral("popExTools"));
    connect(m_popExTools, &QMenu::aboutToShow, this, [this] { fillExTools(); });

    // Must run before the tool bar below and before any Action lookup, since every lookup is by
    // the object names created here.
    buildActions();
    buildMenus();

    auto* tools = new QToolBar(this);
    tools->setOrientation(Qt::Vertical);
    for (const char* name :
         {"acSaveToDBField", "acClose", "acLoadFromFile", "acOpenWith", "acUpdFromFile", "acSaveToFile", "acClearField"})
        tools->addAction(Action(QString::fromLatin1(name)));
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(tools);
    middle->addWidget(m_pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    // The window is as wide as kClientWidth, or as the layouts' minimum if that is wider.
    resize(std::max(kClientWidth, minimumSizeHint().width()), kClientHeight);

    connect(m_memo, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popEdit->popup(m_memo->mapToGlobal(at)); });
    connect(m_memo, &QPlainTextEdit::selectionChanged, this, [this] { updateEditActions(); });
    updateEditActions();
}

TfrmBlob::~TfrmBlob() = default;

QWidget* TfrmBlob::buildImagePage()
{
    auto* page = new QWidget(m_pages);
    m_cmdImgHand = new QToolButton(page);
    m_cmdImgHand->setObjectName(QStringLiteral("cmdImgHand"));
    m_cmdImgHand->setText(QStringLiteral("Hand"));
    m_cmdImgHand->setToolTip(QStringLiteral("Hand"));
    m_cmdImgHand->setCheckable(true);
    m_cmdImgZoom = new QToolButton(page);
    m_cmdImgZoom->setObjectName(QStringLiteral("cmdImgZoom"));
    m_cmdImgZoom->setText(QStringLiteral("Zoom"));
    m_cmdImgZoom->setToolTip(QStringLiteral("Zoom"));
    m_cmdImgZoom->setCheckable(true);
    // The two tools act like an exclusive group that may also have neither pressed; setImageTool
    // keeps them so.
    connect(m_cmdImgHand, &QToolButton::clicked, this, [this] { setImageTool(m_cmdImgHand); });
    connect(m_cmdImgZoom, &QToolButton::clicked, this, [this] { setImageTool(m_cmdImgZoom); });
    m_zoom = new QComboBox(page);
    m_zoom->setObjectName(QStringLiteral("cmbZoom"));
    m_zoom->setToolTip(QStringLiteral("Zoom"));
    m_zoom->setEditable(true);
    // The combo is editable, so any positive number typed in is taken as a percentage by
    // applyZoom.
    m_zoom->addItems({QStringLiteral("Fit"), QStringLiteral("25"), QStringLiteral("33"), QStringLiteral("50"),
                      QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300"), QStringLiteral("400"),
                      QStringLiteral("600"), QStringLiteral("1600")});
    m_zoom->setCurrentText(QStringLiteral("100"));
    connect(m_zoom, &QComboBox::currentTextChanged, this, [this] { applyZoom(); });
    auto* strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("%"), page));
    strip->addWidget(m_cmdImgHand);
    strip->addWidget(m_cmdImgZoom);
    strip->addWidget(m_zoom);
    strip->addStretch(1);

    m_imageArea = new QScrollArea(page);
    m_imageArea->setObjectName(QStringLiteral("ImageView"));
    m_imageArea->setAlignment(Qt::AlignCenter);
    m_imageView = new QLabel(m_imageArea);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_imageView->installEventFilter(this);
    m_imageArea->setWidget(m_imageView);
    // Not resizable: applyZoom sizes the label to the scaled picture, and the area scrolls over
    // it.
    m_imageArea->setWidgetResizable(false);
    connect(m_imageView, &QLabel::customContextMenuRequested, this, [this](const QPoint& at) {
        // The right button belongs to zooming while the zoom tool is down.
        if (!m_cmdImgZoom->isChecked())
            m_popEdit->popup(m_imageView->mapToGlobal(at));
    });
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(strip);
    layout->addWidget(m_imageArea, 1);
    return page;
}

QAction* TfrmBlob::addAction(const char* name, const QString& text, const QString& hint, const QString& key,
                             std::function<void()> run)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    // A shortcut fires only while focus is inside this window, so several open BLOB windows do not
    // compete for the same keys.
    if (!key.isEmpty()) {
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    // Created with this as parent, the action is found by Action(name). Adding it to the widget
    // also makes its shortcut work.
    QWidget::addAction(action);
    // Exceptions from the action body are shown in an error box instead of escaping the Qt slot.
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
        try {
            run();
        } catch (const std::exception& e) {
            platform::errorBox(m_ui, kBlobCaption, QString::fromStdString(e.what()));
        }
    });
    return action;
}

void TfrmBlob::buildActions()
{
    const auto S = [](const char* text) { return QString::fromLatin1(text); };
    addAction("acLoadFromFile", S("&Load From File..."), S("Load from file"), S("Ctrl+O"), [this] { loadFromFile(); });
    addAction("acSaveToFile", S("&Save To File..."), S("Save to file"), S("Ctrl+S"), [this] { saveToFile(); });
    addAction("acEditUndoBlob", S("&Undo"), S("Undo the last action"), S("Ctrl+Z"), [this] {
        if (m_pages->currentIndex() == pgText)
            m_memo->undo();
    });
    addAction("acEditCutBlob", S("Cu&t"), S("Delete selected item"), S("Ctrl+X"), [this] { editCut(); });
    addAction("acEditCopyBlob", S("&Copy"), S("Copy selected item to clipboard"), S("Ctrl+C"), [this] { editCopy(); });
    addAction("acEditPasteBlob", S("&Paste"), S("Paste contents of clipboard"), S("Ctrl+V"), [this] { editPaste(); });
    addAction("acOpenWith", S("&Open With..."), S("Open with an external application..."), {},
              [this] { m_popExTools->popup(QCursor::pos()); });
    addAction("acUpdFromFile", S("&Update From..."), S("Update from file saved by external application"), {},
              [this] { updateFromFile(); });
    addAction("acClose", S("&Close"), S("Close this window"), {}, [this] { CloseWindow(); });
    addAction("acSaveToDBField", S("&Save to Field"), S("Save changes to the field"), {}, [this] {
        // Edits on the current tab are folded into the bytes first, so what is written is what the
        // tab shows.
        TakeEdits();
        WriteToField();
    });
    addAction("acClearField", S("C&lear Field"), S("Clear the field completely"), {}, [this] {
        // Empties the bytes, writes the empty value, and renders the current tab from it.
        m_blob.Content.clear();
        WriteToField();
        ShowContent();
    });
    addAction("acExit", S("E&xit"), S("Exit Quarim"), {}, [this] { m_host->ExitProgram(); });
}

void TfrmBlob::buildMenus()
{
    m_fileMenu = new QMenu(QStringLiteral("&File"), this);
    m_fileMenu->addAction(Action(QStringLiteral("acClose")));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(Action(QStringLiteral("acExit")));
    m_editMenu = new QMenu(QStringLiteral("&Edit"), this);
    m_editMenu->addAction(Action(QStringLiteral("acClearField")));
    m_editMenu->addSeparator();
    m_editMenu->addAction(Action(QStringLiteral("acLoadFromFile")));
    m_editMenu->addAction(Action(QStringLiteral("acSaveToFile")));
    m_editMenu->addSeparator();
    m_editMenu->addAction(Action(QStringLiteral("acOpenWith")));
    m_editMenu->addAction(Action(QStringLiteral("acUpdFromFile")));
    m_editMenu->addSeparator();
    m_popEdit = new QMenu(this);
    m_popEdit->setObjectName(QStringLiteral("popEdit"));
    // The same four edit actions serve the Edit menu and the popup, so their enabling is shared.
    for (const char* name : {"acEditUndoBlob", "acEditCutBlob", "acEditCopyBlob", "acEditPasteBlob"}) {
        m_editMenu->addAction(Action(QString::fromLatin1(name)));
        m_popEdit->addAction(Action(QString::fromLatin1(name)));
    }
    connect(m_editMenu, &QMenu::aboutToShow, this, [this] { updateEditActions(); });
    connect(m_popEdit, &QMenu::aboutToShow, this, [this] { updateEditActions(); });
}

QAction* TfrmBlob::Action(const QString& name) const
{
    // Returns null for an unknown name. updateEditActions dereferences its results unchecked, so
    // the names there must match buildActions.
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

// The enabling is refreshed before the check, so a disabled action is not run. The result is true
// whenever the action exists, even if it was not triggered.
bool TfrmBlob::RunAction(const QString& name)
{
    QAction* action = Action(name);
    if (!action)
        return false;
    updateEditActions();
    if (action->isEnabled())
        action->trigger();
    return true;
}

std::vector<std::pair<int, QMenu*>> TfrmBlob::MergedMenus() const
{
    return {{0, m_fileMenu}, {1, m_editMenu}};
}

void TfrmBlob::CloseWindow()
{
    CloseChildWindow(*this);
}

void TfrmBlob::LoadFromField()
{
    const bool found = m_blob.LoadFromField(DataSet, FieldName);
    // If the field is not found, the window keeps its title and contents.
    if (!found)
        return;
    setWindowTitle(QStringLiteral("BLOB Edit Field ") + FieldName);
    ShowContent();
}

void TfrmBlob::ShowContent()
{
    switch (m_pages->currentIndex()) {
    case pgGeneral:
        m_viewer->setPlainText(m_blob.GeneralViewText(DataSet, FieldName, m_hex->isChecked()));
        break;
    case pgText: {
        // An editor lays a line out whole and holds every line as a block: a line of
        // megabytes, or 16 MiB of lines, held the window for a minute.
        const BlobContent::PageText page = m_blob.TextPage(DataSet, FieldName);
        // Refusals are checked in order: the one from BlobContent, then a text over
        // kLargestEditedText, then a line over kLongestEditedLine. Only the first found is shown.
        const qsizetype longest = BlobContent::LongestLine(page.text);
        QString refusal = page.refusal;
        if (refusal.isEmpty() && page.text.size() > kLargestEditedText)
            refusal = QStringLiteral("The text has %1 characters, too many to edit here").arg(page.text.size());
        else if (refusal.isEmpty() && longest > kLongestEditedLine)
            refusal = QStringLiteral("The text has a line of %1 characters, too long to edit here").arg(longest);
        if (refusal.isEmpty()) {
            m_memo->setPlainText(page.text);
            // EditorRefusal receives the page together with the text as read back from the editor
            // after loading it.
            refusal = m_blob.EditorRefusal(DataSet, FieldName, page, m_memo->toPlainText());
        }
        // The line-end style is kept for TakePageText when the edited text is taken back.
        m_textCrlf = page.crlf;
        m_memo->setReadOnly(!refusal.isEmpty());
        if (!refusal.isEmpty())
            m_memo->setPlainText(refusal + QStringLiteral(": use Save To File or Open With."));
        // Cleared after any setPlainText, so only the user's own typing marks the memo modified. A
        // refusal message is never taken as the value.
        m_memo->document()->setModified(false);
        break;
    }
    case pgImage:
        showPicture();
        break;
    default:
        break;
    }
    UpdateStatus();
}

void TfrmBlob::showPicture()
{
    // Clears the previous picture first, so empty content, or bytes in no known picture format,
    // leave the tab blank.
    m_image = QImage();
    m_imageFormat.clear();
    m_imageDescription.clear();
    if (!m_blob.Content.isEmpty()) {
        QBuffer buffer(&m_blob.Content);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The format is taken from the bytes themselves, since a buffer has no file name to go by.
        reader.setDecideFormatFromContent(true);
        const QByteArray format = reader.format();
        QImage image = reader.read();
        // With a known format that fails to decode, the window falls back to General. Signals are
        // blocked so currentChanged does not render as well, and General is rendered once here
        // before the error appears.
        if (image.isNull() && !format.isEmpty()) {
            // A picture in a known format that cannot be read is an error.
            m_pages->blockSignals(true);
            m_pages->setCurrentIndex(pgGeneral);
            m_pages->blockSignals(false);
            ShowContent();
            platform::errorBox(m_ui, kBlobCaption, reader.errorString());
            return;
        }
        if (!image.isNull()) {
            m_image = std::move(image);
            m_imageFormat = format;
            m_imageDescription = BlobContent::ImageDescription(format);
        }
    }
    // A freshly decoded picture has no edits to take.
    m_imageModified = false;
    applyZoom();
}

void TfrmBlob::applyZoom()
{
    if (m_image.isNull()) {
        m_imageView->clear();
        m_imageView->resize(0, 0);
        return;
    }
    const QString text = m_zoom->currentText().trimmed();
    if (text == QLatin1String("Fit")) {
        const QSize room = m_imageArea->viewport()->size();
        // Fit uses the smaller of the two ratios, so the whole picture shows. A 400x300 viewport
        // and an 800x400 picture give min(0.5, 0.75) = 0.5.
        m_scale = std::min(double(room.width()) / m_image.width(), double(room.height()) / m_image.height());
    } else {
        bool ok = false;
        // Text is a percentage: "150" gives a scale of 1.5. Zero, negatives and non-numbers keep
        // the previous scale.
        const double percent = text.toDouble(&ok);
        // Text that is no number leaves the zoom as it was.
        if (ok && percent > 0)
            m_scale = percent / kPercent;
    }
    // At least 1x1: a 10x10 picture at scale 0.04 comes to 0x0 and is widened to 1x1.
    const QSize size = (QSizeF(m_image.size()) * m_scale).toSize().expandedTo(QSize(1, 1));
    m_imageView->setPixmap(QPixmap::fromImage(m_image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    m_imageView->resize(size);
}

void TfrmBlob::setImageTool(QToolButton* pressed)
{
    // One group that may be all up.
    QToolButton* other = pressed == m_cmdImgHand ? m_cmdImgZoom : m_cmdImgHand;
    // Pressing a tool down lifts the other. Pressing a tool that is down lifts it and leaves both
    // up.
    if (pressed->isChecked())
        other->setChecked(false);
    if (m_cmdImgHand->isChecked())
        m_imageView->setCursor(Qt::OpenHandCursor);
    else if (m_cmdImgZoom->isChecked())
        m_imageView->setCursor(Qt::CrossCursor);
    else
        m_imageView->unsetCursor();
}

bool TfrmBlob::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_imageView)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_cmdImgZoom->isChecked()) {
            // The right button halves the scale and any other button doubles it. A scale of 0.5
            // with a left click sets "100". The change goes through the combo text, so applyZoom
            // runs from its signal.
            const double factor = mouse->button() == Qt::RightButton ? 0.5 : 2.0;
            m_zoom->setCurrentText(QString::number(qRound(m_scale * factor * kPercent)));
            return true;
        }
        if (m_cmdImgHand->isChecked() && mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // Global positions are used because the label moves under the cursor as the area
            // scrolls.
            m_dragFrom = mouse->globalPosition().toPoint();
            return true;
        }
    } else if (event->type() == QEvent::MouseMove && m_dragging) {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const QPoint delta = at - m_dragFrom;
        m_dragFrom = at;
        // The scroll bars move opposite to the mouse, so the picture follows the hand.
        m_imageArea->horizontalScrollBar()->setValue(m_imageArea->horizontalScrollBar()->value() - delta.x());
        m_imageArea->verticalScrollBar()->setValue(m_imageArea->verticalScrollBar()->value() - delta.y());
        return true;
    } else if (event->type() == QEvent::MouseButtonRelease && m_dragging) {
        m_dragging = false;
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmBlob::SetHexMode(bool hex)
{
    // Called from the radio's toggled signal as well as directly. A direct call that checks a
    // radio re-enters this method through toggled, which then finds them matching.
    if (m_hex->isChecked() != hex)
        (hex ? m_hex : m_normal)->setChecked(true);
    if (m_pages->currentIndex() == pgGeneral)
        ShowContent();
}

void TfrmBlob::UpdateStatus()
{
    m_sizeText->setText(BlobContent::SizeText(m_blob.Content.size()));
    // A picture description is shown only on the Image tab. Other tabs show just whether the
    // content is empty.
    const QString description = m_pages->currentIndex() == pgImage ? m_imageDescription : QString();
    m_typeText->setText(BlobContent::TypeText(m_blob.Content.isEmpty(), description));
    updateEditActions();
}

void TfrmBlob::updateEditActions()
{
    const int page = m_pages->currentIndex();
    // Cut and copy need a text selection on Text, or a picture on Image. Paste works on both of
    // those tabs, and undo works on Text only.
    const bool canCopy = (page == pgText && m_memo->textCursor().hasSelection()) || (page == pgImage && !m_image.isNull());
    Action(QStringLiteral("acEditCutBlob"))->setEnabled(canCopy);
    Action(QStringLiteral("acEditCopyBlob"))->setEnabled(canCopy);
    Action(QStringLiteral("acEditUndoBlob"))->setEnabled(page == pgText);
    Action(QStringLiteral("acEditPasteBlob"))->setEnabled(page != pgGeneral);
}

void TfrmBlob::TakeEdits()
{
    // A page that only shows holds no text of the value, whatever reached it.
    const bool textEdited = m_pages->currentIndex() == pgText && !m_memo->isReadOnly() && m_memo->document()->isModified();
    const bool pictureEdited = m_pages->currentIndex() == pgImage && m_imageModified;
    // Both modified flags are cleared below even when the current tab's edits were not the ones
    // taken.
    if (!m_memo->document()->isModified() && !m_imageModified)
        return;
    if (textEdited) {
        m_blob.TakePageText(DataSet, FieldName, m_memo->toPlainText(), m_textCrlf);
    } else if (pictureEdited) {
        // A cleared picture stores empty bytes.
        m_blob.Content.clear();
        if (!m_image.isNull()) {
            QBuffer buffer(&m_blob.Content);
            buffer.open(QIODevice::WriteOnly);
            // The picture is re-encoded in the format it was read in, or as bmp when none is
            // known. A failed write throws to the caller's error box.
            QImageWriter writer(&buffer, m_imageFormat.isEmpty() ? QByteArray("bmp") : m_imageFormat);
            if (!writer.write(m_image))
                throw mysqlaccess::Exception(writer.errorString());
        }
    }
    m_memo->document()->setModified(false);
    m_imageModified = false;
}

void TfrmBlob::WriteToField()
{
    m_blob.WriteToField(DataSet, FieldName);
}

void TfrmBlob::LoadFile(const QString& fileName)
{
    // The old bytes are kept so that a file TakeFileText refuses leaves the value unchanged, and
    // nothing is written to the field.
    const QByteArray before = m_blob.Content;
    m_blob.LoadFromFile(fileName);
    if (!m_blob.TakeFileText(m_ui, DataSet, FieldName, fileName)) {
        m_blob.Content = before;
        return;
    }
    // An accepted file is written straight to the field, with no separate Save to Field.
    WriteToField();
    ShowContent();
}

void TfrmBlob::loadFromFile()
{
    const QString name = m_ui.openFileName({.caption = QStringLiteral("Load from file"), .filter = kAllFiles}).path;
    if (!name.isEmpty())
        LoadFile(name);
}

void TfrmBlob::saveToFile()
{
    // Checked before the dialog opens, so a throw ends the action in its error box before any name
    // is asked for.
    m_blob.CheckShownWhole(DataSet, FieldName);
    const QString name = m_ui.saveFileName({.caption = QStringLiteral("Save to file"), .filter = kAllFiles}).path;
    if (name.isEmpty())
        return;
    // A failed replace reports the file name together with the platform's reason.
    if (const platform::Outcome saved = platform::replaceFile(name, m_blob.Content); !saved)
        throw mysqlaccess::Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(name, saved.reason()));
}

void TfrmBlob::fillExTools()
{
    // The first entry opens tool setup. After a separator comes one entry per external tool.
    m_popExTools->clear();
    QAction* setup = m_popExTools->addAction(QStringLiteral("E&xternal Tools"));
    connect(setup, &QAction::triggered, this, [this] { m_host->SetupExternalTools(); });
    m_popExTools->addSeparator();
    if (TExTools* tools = m_host->ExternalTools()) {
        for (int i = 0; i < tools->Count(); ++i) {
            const QString title = tools->GetItem(i)->Title;
            QAction* item = m_popExTools->addAction(title);
            // The title is captured rather than the tool, so the tool is looked up again when the
            // entry is chosen.
            connect(item, &QAction::triggered, this, [this, title] { popExToolsHandler(title); });
        }
    }
}

void TfrmBlob::popExToolsHandler(const QString& title)
{
    TExTools* tools = m_host->ExternalTools();
    const TExTool* tool = tools ? tools->FindByTitle(title) : nullptr;
    if (!tool)
        return;
    // This handler runs outside the action wrapper, so it catches its own errors.
    try {
        m_blob.CheckShownWhole(DataSet, FieldName);
    } catch (const std::exception& e) {
        platform::errorBox(m_ui, kBlobCaption, QString::fromStdString(e.what()));
        return;
    }
    m_blob.OpenWith(*tool);
}

void TfrmBlob::updateFromFile()
{
    try {
        const QByteArray before = m_blob.Content;
        // A false result means there is no tool result to read, and the user is told to use Open
        // With first.
        if (!m_blob.ReadToolResult()) {
            m_ui.messageBox(kBlobCaption, kOpenWithFirst, platform::MsgIcon::Information);
            return;
        }
        // The tool's temporary file goes through the same text check as a loaded file. A refusal
        // restores the previous bytes.
        if (!m_blob.TakeFileText(m_ui, DataSet, FieldName, m_blob.TempFileName)) {
            m_blob.Content = before;
            return;
        }
        WriteToField();
        ShowContent();
    } catch (const std::exception& e) {
        platform::errorBox(m_ui, kBlobCaption, QString::fromStdString(e.what()));
    }
}

void TfrmBlob::clearPicture()
{
    m_image = QImage();
    // Marked modified so Save to Field stores the now empty picture.
    m_imageModified = true;
    applyZoom();
}

void TfrmBlob::editCut()
{
    if (m_pages->currentIndex() == pgText) {
        m_memo->cut();
    } else if (m_pages->currentIndex() == pgImage && !m_image.isNull()) {
        // Cutting a picture copies it to the clipboard and clears it. The field changes only when
        // the edit is saved.
        QGuiApplication::clipboard()->setImage(m_image);
        clearPicture();
    }
}

void TfrmBlob::editCopy()
{
    if (m_pages->currentIndex() == pgText)
        m_memo->copy();
    else if (m_pages->currentIndex() == pgImage && !m_image.isNull())
        QGuiApplication::clipboard()->setImage(m_image);
}

void TfrmBlob::editPaste()
{
    if (m_pages->currentIndex() == pgText) {
        m_memo->paste();
        return;
    }
    if (m_pages->currentIndex() != pgImage)
        return;
    const QImage pasted = QGuiApplication::clipboard()->image();
    if (pasted.isNull())
        return;
    m_image = pasted;
    // A pasted picture has no source format, so it is recorded as bmp and encoded as bmp by
    // TakeEdits.
    m_imageFormat = "bmp";
    m_imageDescription = BlobContent::ImageDescription(m_imageFormat);
    m_imageModified = true;
    applyZoom();
    // Pasting a picture saves it to the field at once through the Save to Field action, whose
    // wrapper reports any error.
    Action(QStringLiteral("acSaveToDBField"))->trigger();
    UpdateStatus();
}

void TfrmBlob::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying URLs are accepted.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmBlob::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // A drop of several files is refused with a message. A single non-local URL is accepted but
    // loads nothing.
    if (urls.size() > 1) {
        m_ui.messageBox(kBlobCaption, kOnlyOneFile, platform::MsgIcon::Information);
        return;
    }
    if (urls.size() == 1 && urls.front().isLocalFile()) {
        try {
            // A drop does not run through an action, so load errors are caught and shown here.
            LoadFile(urls.front().toLocalFile());
        } catch (const std::exception& e) {
            platform::errorBox(m_ui, kBlobCaption, QString::fromStdString(e.what()));
        }
    }
    event->acceptProposedAction();
}

} // namespace quarim
