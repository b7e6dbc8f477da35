#include "admin/tools/widgets/tsqlmemo.h"

#include "admin/shell/mysqladminconsts.h"
#include "platform/uiservice.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quarim {

namespace {

constexpr int kDefaultBlockIndent = 2;
constexpr int kDefaultTabStop = 8;

} // namespace

// For example " 4 " gives 4, while "-1" or "x" gives 2.
int BlockIndentFrom(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 ? value : kDefaultBlockIndent;
}

// The first run of digits counts: "4,8" gives 4, and "", "0" or a number too large for int gives
// 8.
int TabStopFrom(const QString& text)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\d+")).match(text);
    const int value = match.hasMatch() ? match.captured().toInt() : 0;
    return value > 0 ? value : kDefaultTabStop;
}

TSQLMemo::TSQLMemo(platform::UiService& ui, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_ui(ui)
    , m_highlighter(new SqlHighlighter(document()))
{
    setObjectName(QStringLiteral("mmoSQL"));
    setTabChangesFocus(false);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    setFont(fixed);
}

void TSQLMemo::ApplySettings(const TAdminSettings& settings)
{
    m_highlighter->SetScheme(settings.SyntaxScheme);
    m_templates = settings.CodeTemplates;
    m_blockIndent = BlockIndentFrom(settings.SQLMemoBlockIndent);
    // The tab distance is the width of one space times the setting, so a tab spans that many
    // characters in the fixed font.
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * TabStopFrom(settings.SQLMemoTabStops));
    setLineWrapMode(settings.SQLMemoWordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

QStringList TSQLMemo::Lines() const
{
    const QString text = toPlainText();
    // Empty text gives no lines rather than one empty line; "a\n" gives "a" and "".
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TSQLMemo::SetLines(const QStringList& lines)
{
    setPlainText(lines.join(QLatin1Char('\n')));
}

bool TSQLMemo::ExpandTemplate()
{
    QTextCursor cursor = textCursor();
    // Only the current line left of the caret counts, so the word must end at the caret.
    const QString line = cursor.block().text().left(cursor.positionInBlock());
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(\\w+)$")).match(line);
    if (!match.hasMatch())
        return false;
    const QString name = match.captured(1);
    for (const TCodeTemplate& item : m_templates.Items) {
        // Names match case-insensitively, and the first matching template wins.
        if (item.Name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        cursor.beginEditBlock();
        // Selects the typed name back from the caret so that insertText replaces it; the edit
        // block makes this one undo step.
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(name.size()));
        cursor.insertText(item.Code);
        cursor.endEditBlock();
        setTextCursor(cursor);
        return true;
    }
    return false;
}

void TSQLMemo::IndentBlock(bool indent)
{
    QTextCursor cursor = textCursor();
    // Every line touched by the selection is changed, from the block holding its start to the
    // block holding its end; with no selection just the caret's line.
    QTextBlock block = document()->findBlock(cursor.selectionStart());
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    const QString spaces(m_blockIndent, QLatin1Char(' '));
    cursor.beginEditBlock();
    for (;; block = block.next()) {
        QTextCursor at(block);
        if (indent) {
            at.insertText(spaces);
        } else {
            int remove = 0;
            // Unindenting removes up to m_blockIndent leading spaces, fewer when the line has
            // fewer; tabs and other characters stop it.
            while (remove < m_blockIndent && remove < block.text().size() && block.text()[remove] == QLatin1Char(' '))
                ++remove;
            at.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, remove);
            at.removeSelectedText();
        }
        // The validity check stops the loop at the document's end.
        if (block == last || !block.isValid())
            break;
    }
    cursor.endEditBlock();
}

bool TSQLMemo::FindNext(const QString& text)
{
    m_lastFind = text;
    // Searches forward from the caret; on a miss the caret moves to the start and one more search
    // runs, so after a second miss the caret is left at the document's start.
    if (find(text))
        return true;
    // Once more from the start.
    QTextCursor start(document());
    setTextCursor(start);
    return find(text);
}

int TSQLMemo::ReplaceAll(const QString& text, const QString& with)
{
    // An empty search string replaces nothing.
    if (text.isEmpty())
        return 0;
    int count = 0;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    // After insertText the cursor sits after the inserted text, so each next search starts beyond
    // it and a replacement that contains the search text, such as "a" to "aa", is not matched
    // again.
    for (QTextCursor hit = document()->find(text, cursor); !hit.isNull(); hit = document()->find(text, hit)) {
        hit.insertText(with);
        ++count;
    }
    cursor.endEditBlock();
    return count;
}

void TSQLMemo::Find()
{
    const auto text = m_ui.inputBox(QStringLiteral("Find"), QStringLiteral("Text to find"), m_lastFind);
    // A cancelled or empty answer does nothing.
    if (text && !text->isEmpty() && !FindNext(*text))
        m_ui.messageBox(QStringLiteral("Find"), QStringLiteral("Search string '%1' not found").arg(*text),
                        platform::MsgIcon::Information);
}

void TSQLMemo::Replace()
{
    const auto text = m_ui.inputBox(QStringLiteral("Replace"), QStringLiteral("Text to find"), m_lastFind);
    if (!text || text->isEmpty())
        return;
    const auto with = m_ui.inputBox(QStringLiteral("Replace"), QStringLiteral("Replace with"), QString());
    if (!with)
        return;
    // The search is remembered only once both prompts have been answered.
    m_lastFind = *text;
    if (ReplaceAll(*text, *with) == 0)
        m_ui.messageBox(QStringLiteral("Replace"), QStringLiteral("Search string '%1' not found").arg(*text),
                        platform::MsgIcon::Information);
}

void TSQLMemo::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (mods == Qt::ControlModifier && event->key() == Qt::Key_J) {
        // Ctrl+J is consumed even when no template matches.
        ExpandTemplate();
        return;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && (event->key() == Qt::Key_I || event->key() == Qt::Key_U)) {
        IndentBlock(event->key() == Qt::Key_I);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace quarim
