/*
 * Builds a frameless splash window of labels and a progress bar, and fills it from a program
 * file's version resource while the program loads. Each text or progress setter updates its widget
 * and then processes pending events, so the change is painted even though the caller goes on
 * loading on the same thread. ShowProgramSplash sets all three texts and the progress, centres the
 * window on the primary screen, shows it and paints it at once.
 */
#include "admin/shell/widgets/tveltrosplash.h"

#include "mysqlaccess/utils/getfilever.h"
#include "platform/widgets/programwindows.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace quarim {

TVeltroSplash::TVeltroSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("VeltroSplash"));
    // Auto-fill is needed for the Window colour set below to be painted behind the child widgets.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0x1f, 0x3b, 0x5c));
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_lbl1 = new QLabel(QStringLiteral("SOFTWARE"), this);
    m_lbl1->setObjectName(QStringLiteral("lbl1"));
    QFont big = m_lbl1->font();
    // The first label gets twice the default point size, in bold, so 9 pt becomes 18 pt.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    m_lbl1->setFont(big);
    m_imgProduct = new QLabel(QStringLiteral("Quarim"), this);
    m_imgProduct->setObjectName(QStringLiteral("imgProduct"));
    m_lbl2 = new QLabel(QStringLiteral("PRODUCTS"), this);
    m_lbl2->setObjectName(QStringLiteral("lbl2"));
    m_lbl3 = new QLabel(QStringLiteral("PRODUCTS"), this);
    m_lbl3->setObjectName(QStringLiteral("lbl3"));
    m_pbMain = new QProgressBar(this);
    m_pbMain->setObjectName(QStringLiteral("pbMain"));
    // The bar shows only its fill, with no percentage text.
    m_pbMain->setTextVisible(false);
    // The widgets are stacked top to bottom in this order.
    for (QWidget* w : std::initializer_list<QWidget*>{m_image1, m_lbl1, m_imgProduct, m_lbl2, m_lbl3, m_pbMain})
        layout->addWidget(w);
    // The size stays 420 by 220 whatever the texts are; the layout fits the widgets inside it.
    setFixedSize(420, 220);
}

void TVeltroSplash::setText(QLabel* label, const QString& text)
{
    label->setText(text);
    // Pending events are run so the new text is painted before the caller goes back to its loading
    // work.
    QApplication::processEvents();
}

QString TVeltroSplash::Text1() const
{
    return m_lbl1->text();
}
void TVeltroSplash::SetText1(const QString& text)
{
    setText(m_lbl1, text);
}
QString TVeltroSplash::Text2() const
{
    return m_lbl2->text();
}
void TVeltroSplash::SetText2(const QString& text)
{
    setText(m_lbl2, text);
}
QString TVeltroSplash::Text3() const
{
    return m_lbl3->text();
}
void TVeltroSplash::SetText3(const QString& text)
{
    setText(m_lbl3, text);
}
int TVeltroSplash::Progress() const
{
    return m_pbMain->value();
}

void TVeltroSplash::SetProgress(int value)
{
    m_pbMain->setValue(value);
    // As in setText, the bar repaints before loading goes on.
    QApplication::processEvents();
}

void ShowProgramSplash(TVeltroSplash& splash, const QString& programFile)
{
    const TGetVersionInfoFromFile version(programFile);
    splash.SetText1(version.GetValue(QStringLiteral("FileDescription")));
    splash.SetText2(QStringLiteral("Version: ") + version.GetValue(QStringLiteral("FileVersion")));
    splash.SetText3(QStringLiteral("Loading..."));
    // With the bar's default range of 0 to 100, a value of 1 shows it as just started.
    splash.SetProgress(1);
    // The splash's centre is put on the screen's centre. On a 1920x1080 screen at the origin, the
    // 420x220 window's top left lands at (959-209, 539-109) = (750, 430). Without a primary screen
    // the position is left unchanged.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        splash.move(screen->geometry().center() - splash.rect().center());
    splash.show();
    // Painted before the main window is made behind it: one look at the events
    // came too early for the display's first exposure, and the splash stayed blank
    // until the main window was almost made.
    platform::paintShown(splash);
}

} // namespace quarim
