#pragma once

#include "platform/widgets/windowtitle.h"

#include <QLocale>
#include <QString>

#include <memory>

class QColor;
class QLineEdit;
class QObject;
class QPalette;
class QTranslator;
class QWidget;

namespace platform {

// The language of a program's windows, Qt's own texts (Yes/No/Cancel, the file
// dialogs, context menus) included.
enum class ProgramLanguage { Russian, English };

// Names the program and gives it its locale: the program locale
// (platform/programlocale.h) for a Russian program, English dates and names for an
// English one (numbers stay in the C form either way). The desktop shows each
// window's own caption as it is: the toolkit appends no application name to it.
// While it lives, Qt's own texts are in the program's language, dialogs that their
// code does not place open centred over their parent's window, and no window opens
// too narrow for its whole caption, painting splits its fills over one helper
// thread at most, and a label shows its text as it is (never as markup, which
// would make Qt read a file the text names). Made once by the program's main, right after the application
// object exists; a window test makes its own.
class GuiProgram {
public:
    explicit GuiProgram(const QString& applicationName, ProgramLanguage language = ProgramLanguage::Russian);
    ~GuiProgram();
    GuiProgram(const GuiProgram&) = delete;
    GuiProgram& operator=(const GuiProgram&) = delete;

private:
    // Put back when it goes: a test's program leaves the next test's locale and
    // application name (temporary folders are named after it) as they were.
    const QLocale m_previousLocale;
    const QString m_previousName;
    const int m_previousPoolThreads;
    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<QObject> m_centring;
    std::unique_ptr<QObject> m_plainLabels;
    TitleFitting m_titles;
};

// The window a box or dialog belongs to: the modal dialog on top, else the active
// window, else the first visible main window (under a bare X server nothing may be
// active). Null when no window is shown.
QWidget* ownerWindow();

// Places a top-level window centred over its owner, kept inside the owner's screen;
// without an owner, centred on the screen.
void centreOver(QWidget& window, const QWidget* owner);

// Shows a non-modal window (a message) so that a modal dialog open now does not
// block it: it goes with that dialog while the dialog is shown and stays, on its
// own, once the dialog closes.
void showNonModal(QWidget& window);

// Shows a main window as its placement says: maximised, or at its normal geometry.
void showPlaced(QWidget& window, bool maximised);

// Paints a window that was just shown as it is now, for work that keeps the event
// loop away right after: once the display has mapped it (waited for a short while
// at most, without taking the user's input meanwhile), else later by the event loop.
void paintShown(QWidget& window);

// Moves a top-level window, and if need be shrinks it, into the free area of the
// screen it is on (of the first screen when it is on none): a placement kept from a
// larger screen would open it partly or wholly out of sight.
void keepOnScreen(QWidget& window);

// A field that cannot be typed into looks so: the window's background instead of
// the white of an entry field. False makes it an entry field again.
void setReadOnlyField(QLineEdit& field, bool readOnly = true);

// Gives a palette another text colour for enabled and inactive windows only, so
// disabled buttons and menu items keep the greyed look of the style.
void setTextColour(QPalette& palette, const QColor& colour);

} // namespace platform
