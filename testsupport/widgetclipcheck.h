#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace testsupport {

// A caption a widget paints itself (a status panel, say), which the walk below
// cannot find: the test names its text, font and room.
struct PaintedText {
    QString where;
    QString text;
    QFont font;
    int room = 0;
};

// Every caption of the window, as it is shown now, that is wider than the room its
// widget gives it at the widget's font: the window's title in its frame, labels,
// push and tool buttons, check boxes, radio buttons, group box titles, tab titles,
// menu bar and menu items, status bar texts, the values of spin boxes and date
// pickers, the section titles of item views' headers (tables, trees), the cells of
// a table that has free width beside its columns, and the painted texts given. The
// dialogs parented to the window and shown now are looked at too, their lines led
// by the dialog's name. One line per fault, naming the widget, the text and both
// widths. Hidden widgets are not looked at; a window not shown is looked at as it
// would show.
QStringList clippedTexts(QWidget& window, const std::vector<PaintedText>& painted = {});

// With WINDOW_SHOTS naming a folder, saves the window as "<folder>/<name>.png" and
// returns that path; otherwise does nothing and returns an empty string.
QString saveWindowShot(QWidget& window, const QString& name);

// What a window's test calls, shown or not: checks the window and saves its picture
// as it is, again with each page of each tab widget in front ("<name>-<page title>")
// and each page of other stacked pages, a wizard's steps say ("<name>-page<n>"), and
// the pull-down menus of its menu bar ("<name>-menu-<title>"). Returns the cut
// captions of all those states, and how the smallest screen would cut the window
// and its shown dialogs (testsupport/screenfit.h).
QStringList checkWindow(QWidget& window, const QString& name, const std::vector<PaintedText>& painted = {});

// Every dialog shown now, parented or not, through checkWindow, each named
// "<name>-<dialog's object name or title>": what a test calls while a window's
// modal dialog runs (from a timer started before the click that opens it).
QStringList checkOpenDialogs(const QString& name);

} // namespace testsupport
