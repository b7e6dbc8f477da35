/*
 * Finds captions a window shows cut short, and saves pictures of the window for tests. A Walk
 * object visits each visible widget of one window, picks the check for the widget's kind and turns
 * every caption wider than its room into a fault line; a wrapped label counts when it is taller
 * than its room. clippedTexts settles the layout, walks the window, its menus and the painted
 * texts given, then recurses into the dialogs the window owns. checkWindow adds screen-fit faults,
 * switches each tab widget and stacked widget through its other pages, looks again and merges any
 * new faults. It saves a picture of each state when WINDOW_SHOTS is set, and puts every page it
 * changed back.
 */
#include "testsupport/widgetclipcheck.h"

#include "platform/widgets/windowtitle.h"
#include "testsupport/screenfit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <set>

namespace testsupport {
namespace {

// The text as drawn: "&&" is an ampersand, a single '&' marks the mnemonic.
QString withoutMnemonic(const QString& text)
{
    // Walks the text once, dropping each single '&' and keeping the character after it, while a
    // doubled '&&' becomes one '&'. Example: "Save && &Quit" becomes "Save & Quit", and a lone '&'
    // at the end is dropped.
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                shown += u'&';
            // Steps past the '&'. The check below adds the marked character, but not the second
            // half of a '&&' pair, which was already added above.
            ++i;
            if (i < text.size() && text[i] != u'&')
                shown += text[i];
            continue;
        }
        shown += text[i];
    }
    return shown;
}

// A caption with '\n' needs only as much room as its widest line: "ab\nabcd" needs the advance of
// "abcd". An empty text gives 0.
int widestLine(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Names a widget in a fault line by its class and, when set, its object name, e.g. "QPushButton
// okButton".
QString describe(const QWidget& widget)
{
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        name += u' ' + widget.objectName();
    return name;
}

// Collects one fault line per caption too wide for its room. Each check below works out the needed
// width from the text and font and the room from the widget's geometry or style, then hands both
// to report.
class Walk {
public:
    QStringList faults;

    // Only a needed width above the room counts, so equal widths fit. Newlines in the text are
    // shown as '|' so each fault stays on one line.
    void report(const QString& where, const QString& text, int needed, int room)
    {
        if (needed > room) {
            faults << QStringLiteral("%1 \"%2\": needs %3 px, has %4")
                          .arg(where, QString(text).replace(u'\n', u'|'))
                          .arg(needed)
                          .arg(room);
        }
    }

    void label(const QLabel& label)
    {
        if (label.text().isEmpty())
            return;
        const QFontMetrics metrics(label.font());
        // The label's margin is taken off every side of the contents rectangle, since the text is
        // drawn inside what remains.
        const QRect contents = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
        // A negative indent becomes half the advance of 'x' when the label has a frame and 0
        // without one, which is the rule QLabel uses for its own layout.
        int indent = label.indent();
        if (indent < 0)
            indent = label.frameWidth() > 0 ? metrics.horizontalAdvance(u'x') / 2 : 0;
        // Auto text counts as rich only when Qt::mightBeRichText finds markup. Rich text is
        // measured by a margin-less QTextDocument at the label's font, and its plain text is what
        // the fault line shows.
        const bool rich
            = label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
        QString text = rich ? QString() : label.text();
        int needed = 0;
        if (rich) {
            QTextDocument document;
            document.setDefaultFont(label.font());
            document.setDocumentMargin(0);
            document.setHtml(label.text());
            text = document.toPlainText();
            needed = qCeil(document.idealWidth());
        } else {
            // A single '&' marks a mnemonic only on a label with a buddy. Without one, the '&' is
            // drawn as it stands and is measured that way.
            if (label.buddy())
                text = withoutMnemonic(text);
            needed = widestLine(metrics, text);
        }
        if (label.wordWrap()) {
            // A wrapped text fits when the label is tall enough for all its lines.
            report(describe(label) + QStringLiteral(" (height)"), text, label.heightForWidth(label.width()), label.height());
            return;
        }
        // The widest line plus the indent is compared with the contents width. A 120 px text with
        // a 4 px indent in a 118 px contents width is reported as needing 124 px.
        report(describe(label), text, needed + indent, contents.width());
    }

    void button(const QAbstractButton& button)
    {
        // Empty texts, and texts made only of a mnemonic marker, are not checked.
        const QString text = withoutMnemonic(button.text());
        if (text.isEmpty())
            return;
        const QFontMetrics metrics(button.font());
        int needed = widestLine(metrics, text);
        // The option carries the raw text with its '&', the icon and its size, so the style
        // computes the same contents rectangle it paints into.
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        option.icon = button.icon();
        option.iconSize = button.iconSize();
        // An icon adds its width plus 4 px of spacing to the text width.
        if (!button.icon().isNull())
            needed += button.iconSize().width() + 4;
        const QStyle* style = button.style();
        int room = 0;
        // Check boxes and radio buttons get the room the style leaves beside the indicator.
        if (qobject_cast<const QCheckBox*>(&button)) {
            room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, &button).width();
        } else if (qobject_cast<const QRadioButton*>(&button)) {
            room = style->subElementRect(QStyle::SE_RadioButtonContents, &option, &button).width();
        } else if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
            // Default, auto-default and menu buttons are drawn with extra frame or an arrow.
            // Setting these features makes the style shrink the contents rectangle to match, and
            // the menu indicator's width is then taken off as well.
            if (push->isDefault() || push->autoDefault())
                option.features |= QStyleOptionButton::AutoDefaultButton;
            if (push->menu())
                option.features |= QStyleOptionButton::HasMenu;
            room = style->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
            if (push->menu())
                room -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &button);
        } else if (const auto* tool = qobject_cast<const QToolButton*>(&button)) {
            // An icon-only tool button with an icon shows no text, so nothing is checked. One set
            // to icon-only but without an icon still has its text checked.
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                return;
            // Text under the icon needs only its own width.
            if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
                needed = widestLine(metrics, text);
            // A tool button's room is its width less the style's default frame on both sides, and
            // less the arrow of a split menu button.
            const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
            room = button.width() - 2 * frame;
            if (tool->popupMode() == QToolButton::MenuButtonPopup)
                room -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &button);
        } else {
            // Any other kind of button falls back to its contents rectangle.
            room = button.contentsRect().width();
        }
        report(describe(button), text, needed, room);
    }

    void groupBox(const QGroupBox& box)
    {
        const QString text = withoutMnemonic(box.title());
        if (text.isEmpty())
            return;
        // The option mirrors the box's title, alignment, checkability and flatness, so the style
        // places the label rectangle as it draws it. A check box moves the label to the right.
        QStyleOptionGroupBox option;
        option.initFrom(&box);
        option.text = box.title();
        option.lineWidth = 1;
        option.textAlignment = box.alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (box.isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (box.isFlat())
            option.features |= QStyleOptionFrame::Flat;
        const QRect label = box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
        // The label rectangle can run past the box, so the room is capped at the distance from its
        // left edge to the box's right edge. A label at x=10 and 250 px wide, in a 200 px box,
        // gets 190 px.
        const int room = qMin(label.width(), box.width() - qMax(0, label.left()));
        report(describe(box) + QStringLiteral(" title"), text, QFontMetrics(box.font()).horizontalAdvance(text), room);
    }

    void tabBar(const QTabBar& bar)
    {
        const QFontMetrics metrics(bar.font());
        // The style's horizontal padding per tab is added to each title's width.
        const int space = bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
        for (int i = 0; i < bar.count(); ++i) {
            // Hidden tabs take no room, so they are skipped.
            if (!bar.isTabVisible(i))
                continue;
            const QString text = withoutMnemonic(bar.tabText(i));
            int needed = metrics.horizontalAdvance(text) + space;
            if (!bar.tabIcon(i).isNull())
                needed += bar.iconSize().width() + 4;
            // In a 300 px bar, a 100 px tab starting at x=250 has 50 px of room.
            const QRect rect = bar.tabRect(i);
            // A tab pushed past the bar's end behind scroll arrows is cut too.
            const int room = qMin(rect.width(), bar.width() - qMax(0, rect.left()));
            report(describe(bar) + QStringLiteral(" tab"), text, needed, room);
        }
    }

    void menuBar(const QMenuBar& bar)
    {
        const QFontMetrics metrics(bar.font());
        for (QAction* action : bar.actions()) {
            // Hidden actions and separators have no caption to check.
            if (!action->isVisible() || action->isSeparator())
                continue;
            const QString text = withoutMnemonic(action->text());
            // An empty geometry gives 0 px of room, so any visible item with text is reported. The
            // room is also cut where the item runs past the bar's right edge.
            const QRect rect = bar.actionGeometry(action);
            // Items that do not fit the bar go to its extension menu, out of sight.
            const int room = rect.isEmpty() ? 0 : qMin(rect.width(), bar.width() - rect.left());
            report(describe(bar) + QStringLiteral(" item"), text, metrics.horizontalAdvance(text), room);
        }
    }

    void menu(QMenu& menu)
    {
        const QFontMetrics metrics(menu.font());
        // The menu is polished first so its style is applied before action geometries are read,
        // even when it was never shown.
        menu.ensurePolished();
        for (QAction* action : menu.actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            // Only the part before the first tab character is the item's title. What follows is
            // shortcut text, drawn in its own column.
            const QString text = withoutMnemonic(action->text().section(u'\t', 0, 0));
            report(describe(menu) + QStringLiteral(" item"), text, metrics.horizontalAdvance(text),
                   menu.actionGeometry(action).width());
        }
    }

    // A spin box or date picker shows its value like a caption: a date cut to "13 Dec"
    // is as wrong as a cut label.
    void spinBox(const QAbstractSpinBox& box)
    {
        // The shown value lives in the box's inner line edit. A box without one, or with no text,
        // is skipped.
        const auto* field = box.findChild<QLineEdit*>();
        if (!field || box.text().isEmpty())
            return;
        constexpr int kFieldMargins = 2 * 2; // QLineEdit's own horizontal margins
        const QMargins text = field->textMargins();
        // The room is the field's contents width less its fixed margins and any text margins set
        // on the field. It is compared with the box's text measured at the field's font.
        report(describe(box), box.text(), QFontMetrics(field->font()).horizontalAdvance(box.text()),
               field->contentsRect().width() - kFieldMargins - text.left() - text.right());
    }

    // The column titles of a table or tree: a title cut to "ubPar" is a cut caption.
    // Rows are looked at by the header's width, columns by their own.
    void header(const QHeaderView& header)
    {
        // Header titles come from the model, so a header without a model has none to check.
        const QAbstractItemModel* model = header.model();
        if (!model)
            return;
        const QStyle* style = header.style();
        const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
        // Sections are walked in visual order and mapped to logical indexes, which are what the
        // model and the hidden state use.
        for (int visual = 0; visual < header.count(); ++visual) {
            const int logical = header.logicalIndex(visual);
            if (header.isSectionHidden(logical))
                continue;
            const QString text = model->headerData(logical, header.orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QVariant fontData = model->headerData(logical, header.orientation(), Qt::FontRole);
            // A font from the model's FontRole overrides the header's own font.
            const QFont font = fontData.isValid() ? qvariant_cast<QFont>(fontData) : header.font();
            // The widest title line plus the header margin on both sides; a decoration adds a
            // small icon plus a margin, and the sort indicator on this section adds its mark plus
            // a margin. With a 60 px title, a 4 px margin and an 8 px mark: 60 + 8 + 8 + 4 = 80.
            int needed = widestLine(QFontMetrics(font), text) + 2 * margin;
            if (!model->headerData(logical, header.orientation(), Qt::DecorationRole).isNull())
                needed += style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &header) + margin;
            if (header.isSortIndicatorShown() && header.sortIndicatorSection() == logical)
                needed += style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &header) + margin;
            const int room = header.orientation() == Qt::Horizontal ? header.sectionSize(logical) : header.width();
            report(describe(header) + QStringLiteral(" section"), text, needed, room);
        }
    }

    // The cells of a table cut short while the table has free width beside its
    // columns: "Ксерокопир…" next to empty room is a cut caption too.
    void table(const QTableView& view)
    {
        const QAbstractItemModel* model = view.model();
        const QHeaderView* header = view.horizontalHeader();
        if (!model || !header)
            return;
        // Adds up the widths of the visible columns. When the sum reaches the viewport's width
        // there is no free room beside them, and no cell is checked.
        int used = 0;
        for (int column = 0; column < model->columnCount(); ++column)
            used += view.isColumnHidden(column) ? 0 : view.columnWidth(column);
        if (used >= view.viewport()->width())
            return;
        // Only the first 50 rows of each visible column are measured.
        constexpr int kRowsLooked = 50;
        const QStyle* style = view.style();
        // Each cell needs its text plus the focus frame's horizontal margin and 1 px, on each
        // side. With a 2 px margin, 6 px is added.
        const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
        for (int column = 0; column < model->columnCount(); ++column) {
            if (view.isColumnHidden(column))
                continue;
            for (int row = 0; row < std::min(model->rowCount(), kRowsLooked); ++row) {
                const QModelIndex index = model->index(row, column);
                const QString text = model->data(index, Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                const QVariant fontData = model->data(index, Qt::FontRole);
                const QFont font = fontData.isValid() ? qvariant_cast<QFont>(fontData) : view.font();
                report(describe(view) + QStringLiteral(" cell"), text, widestLine(QFontMetrics(font), text) + margins,
                       view.columnWidth(column));
            }
        }
    }

    void statusBar(const QStatusBar& bar)
    {
        // currentMessage is the temporary message set by showMessage. Widgets placed on the bar
        // are visited as widgets of their own.
        const QString text = bar.currentMessage();
        if (!text.isEmpty())
            report(describe(bar) + QStringLiteral(" message"), text, QFontMetrics(bar.font()).horizontalAdvance(text),
                   bar.contentsRect().width());
    }

    // Sends a widget to the one check for its kind; the first matching cast wins, and other kinds
    // are not looked at. All button kinds go through button. A QTableView gets only its cell check
    // here, because its headers are child widgets that are visited on their own.
    void widget(QWidget& widget)
    {
        if (auto* l = qobject_cast<QLabel*>(&widget))
            label(*l);
        else if (auto* b = qobject_cast<QAbstractButton*>(&widget))
            button(*b);
        else if (auto* g = qobject_cast<QGroupBox*>(&widget))
            groupBox(*g);
        else if (auto* t = qobject_cast<QTabBar*>(&widget))
            tabBar(*t);
        else if (auto* m = qobject_cast<QMenuBar*>(&widget))
            menuBar(*m);
        else if (auto* s = qobject_cast<QStatusBar*>(&widget))
            statusBar(*s);
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(&widget))
            spinBox(*spin);
        else if (auto* h = qobject_cast<QHeaderView*>(&widget))
            header(*h);
        else if (auto* grid = qobject_cast<QTableView*>(&widget))
            table(*grid);
    }
};

// Lays out whatever was shown or switched since the last look.
void settle(QWidget& window)
{
    // A window not shown is laid out as for a picture of it.
    if (!window.isVisible())
        (void)window.grab(QRect(0, 0, 1, 1));
    // Layouts place and show their items on posted events, a few rounds deep. Timers
    // are left alone: a window's own timer must not run while it is looked at.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents();
}

// Replaces path separators, wildcard and quote characters and spaces with '_' so that a window or
// tab name can serve as a file name: "Main/Tab: One" becomes "Main_Tab__One".
QString fileName(QString name)
{
    static const QString kForbidden = QStringLiteral("/\\:*?\"<>| ");
    for (QChar& c : name) {
        if (kForbidden.contains(c))
            c = u'_';
    }
    return name;
}

// The windows parented to this one and shown now: its dialogs, modal or not. Menus
// and tool tips are windows too, but no dialogs.
QList<QWidget*> shownDialogs(const QWidget& window)
{
    QList<QWidget*> dialogs;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // Only dialogs whose parent lies in this window count. Dialogs parented to those dialogs
        // are found when clippedTexts recurses into their parent.
        if (child->isWindow() && child->isVisible() && qobject_cast<QDialog*>(child)
            && child->parentWidget()->window() == &window)
            dialogs << child;
    }
    return dialogs;
}

// The menus of this window, not those of its dialogs (they are looked at with them).
QList<QMenu*> menusOf(const QWidget& window)
{
    QList<QMenu*> menus;
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        // Climbs from a submenu through the menus above it to the first owner that is not a menu.
        // The menu is kept when there is no such owner or the owner sits in this window; a menu
        // owned by a dialog's widgets is left to that dialog.
        const QWidget* owner = menu;
        while (owner && qobject_cast<const QMenu*>(owner))
            owner = owner->parentWidget();
        if (!owner || owner->window() == &window)
            menus << menu;
    }
    return menus;
}

// Pictures and fault names use the dialog's object name, falling back to its title when the name
// is empty.
QString dialogName(const QWidget& dialog)
{
    return dialog.objectName().isEmpty() ? dialog.windowTitle() : dialog.objectName();
}

// Appends only the lines not yet in all, keeping their order, so a fault seen again on every page
// of a tab widget is listed once.
void addNew(QStringList& all, const QStringList& found)
{
    for (const QString& line : found) {
        if (!all.contains(line))
            all << line;
    }
}

} // namespace

QStringList clippedTexts(QWidget& window, const std::vector<PaintedText>& painted)
{
    // Settling first makes geometries and visibility current, so the walk measures what would be
    // painted.
    settle(window);
    Walk walk;
    // The desktop cuts a title the window's frame has no room for.
    // Frameless windows and popups show no title; a window of the program's has
    // one of its own or is a dialog (shown with the program's name).
    const Qt::WindowType kind = window.windowType();
    const bool framed = window.isWindow() && kind != Qt::Popup && kind != Qt::ToolTip && kind != Qt::SplashScreen
        && !window.windowFlags().testFlag(Qt::FramelessWindowHint);
    // Only a framed window has a title bar, and only one with a title, or a dialog, has a caption
    // there. A fault is raised when platform::titleRoom for the window exceeds the window's width.
    if (framed && (!window.windowTitle().isEmpty() || qobject_cast<QDialog*>(&window)))
        walk.report(describe(window) + QStringLiteral(" window title"), platform::shownTitle(window), platform::titleRoom(window),
                    window.width());
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* widget : widgets) {
        // The window and its descendants are walked. Descendants that are windows of their own
        // (dialogs, menus) are skipped, as are widgets hidden relative to this window; isVisibleTo
        // works even while the window is not shown.
        if (widget->window() != &window || !widget->isVisibleTo(&window))
            continue;
        walk.widget(*widget);
    }
    // Menus are windows of their own, shown only when pulled down: all of them are
    // looked at, shown or not.
    for (QMenu* menu : menusOf(window))
        walk.menu(*menu);
    // Painted texts with an empty caption are skipped. The rest are measured at their given font
    // and compared with the room the test supplies.
    for (const PaintedText& text : painted)
        if (!text.text.isEmpty())
            walk.report(text.where, text.text, QFontMetrics(text.font).horizontalAdvance(text.text), text.room);
    // A dialog the window opened and shows now is part of what the user sees.
    for (QWidget* dialog : shownDialogs(window)) {
        // Each owned dialog is checked without painted texts, and its fault lines are led by the
        // dialog's description.
        for (const QString& fault : clippedTexts(*dialog))
            walk.faults << describe(*dialog) + QStringLiteral(": ") + fault;
    }
    return walk.faults;
}

QStringList checkOpenDialogs(const QString& name)
{
    QStringList all;
    // Every visible top-level dialog is checked, whatever its parent, each under the given name
    // extended with its object name or title.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QDialog*>(top) || !top->isVisible())
            continue;
        for (const QString& fault : checkWindow(*top, name + u'-' + dialogName(*top)))
            all << describe(*top) + QStringLiteral(": ") + fault;
    }
    return all;
}

QString saveWindowShot(QWidget& window, const QString& name)
{
    // Pictures are optional: when WINDOW_SHOTS is unset or empty, nothing is written and an empty
    // string is returned.
    const QString folder = qEnvironmentVariable("WINDOW_SHOTS");
    if (folder.isEmpty())
        return {};
    // Creates the folder, parents included, when it does not exist yet.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(fileName(name) + QStringLiteral(".png"));
    // The window is settled before the grab so the picture shows its current page and layout.
    settle(window);
    window.grab().save(path);
    return path;
}

QStringList checkWindow(QWidget& window, const QString& name, const std::vector<PaintedText>& painted)
{
    // The painted texts are checked only in the window's present state. The page passes below look
    // at widgets alone.
    QStringList all = clippedTexts(window, painted);
    // Laid out by the look above: the least size is the layout's now.
    all << screenFitFaults(window);
    for (QWidget* dialog : shownDialogs(window))
        all << screenFitFaults(*dialog);
    saveWindowShot(window, name);

    // Each visible tab widget is switched to each of its other visible tabs in turn, checked and
    // pictured there, then put back on its tab. A tab widget on a page that is not in front is not
    // visible to the window, so it is skipped.
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(&window))
            continue;
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            // The current tab was already checked above, and hidden tabs cannot be brought to the
            // front.
            if (i == current || !tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            addNew(all, clippedTexts(window));
            saveWindowShot(window, name + u'-' + withoutMnemonic(tabs->tabText(i)));
        }
        tabs->setCurrentIndex(current);
    }

    // The steps of a wizard and other pages stacked without tabs.
    for (QStackedWidget* stack : window.findChildren<QStackedWidget*>()) {
        // The page stack inside a tab widget was handled in the tab pass, so it is skipped here.
        if (qobject_cast<QTabWidget*>(stack->parentWidget()) || !stack->isVisibleTo(&window))
            continue;
        const int current = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            if (i == current)
                continue;
            stack->setCurrentIndex(i);
            addNew(all, clippedTexts(window));
            // Pages are numbered from 1 in the file name: index 0 gives "<name>-page1".
            saveWindowShot(window, name + QStringLiteral("-page%1").arg(i + 1));
        }
        stack->setCurrentIndex(current);
    }

    // Pictures of the owned dialogs are taken after every page has been put back.
    for (QWidget* dialog : shownDialogs(window))
        saveWindowShot(*dialog, name + u'-' + dialogName(*dialog));

    // Menus are pictured only when pictures are wanted. Each visible item's pull-down menu is
    // resized to its size hint before the grab.
    if (!qEnvironmentVariableIsEmpty("WINDOW_SHOTS")) {
        for (QMenuBar* bar : window.findChildren<QMenuBar*>()) {
            for (QAction* action : bar->actions()) {
                if (QMenu* menu = action->menu(); menu && action->isVisible()) {
                    menu->resize(menu->sizeHint());
                    saveWindowShot(*menu, name + QStringLiteral("-menu-") + withoutMnemonic(action->text()));
                }
            }
        }
    }
    return all;
}

} // namespace testsupport
