#include "workstation/core/forms/widgets/tbaseform.h"

#include "platform/widgets/programwindows.h"
#include "workstation/core/settings/extinifile.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

#include <tuple>

namespace workstation {

TBaseForm::TBaseForm(QWidget* form, FormServices& forms)
    : m_form(form)
    , m_forms(forms)
{
    FormRegistry& registry = m_forms.registry;
    registry.add(this);
    // The first form ever created fixes the shared font unless it was set before.
    const QFont own = form->font();
    const quint32 color = form->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF;
    registry.setFormsFont(SharedFont{own.family(), own.pointSize(), color}, false);
    ApplyFont();
}

TBaseForm::~TBaseForm()
{
    m_forms.registry.remove(this);
}

void TBaseForm::ApplyFont()
{
    applySharedFont(m_forms.registry.font());
}

void TBaseForm::applySharedFont(const SharedFont& font)
{
    QFont f = m_form->font();
    if (!font.name.isEmpty())
        f.setFamily(font.name);
    if (font.size > 0)
        f.setPointSize(font.size);
    m_form->setFont(f);
    QPalette palette = m_form->palette();
    platform::setTextColour(palette, QColor::fromRgb(font.color));
    m_form->setPalette(palette);
}

QString TBaseForm::SettingsSection() const
{
    // The section is the bare class name ("TMainForm"): the settings files were
    // written before the classes had a namespace.
    const QString name = QString::fromLatin1(m_form->metaObject()->className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

WindowPlacement TBaseForm::CurrentPlacement() const
{
    const QRect r = m_form->isMaximized() ? m_form->normalGeometry() : m_form->geometry();
    return WindowPlacement{m_form->isMaximized(), r.top(), r.left(), r.width(), r.height()};
}

void TBaseForm::RestorePlacement(const WindowPlacement& defaults)
{
    TExtIniFile* file = SettingsFile();
    if (!file)
        return;
    const WindowPlacement p = ReadPlacement(*file, SettingsSection(), defaults);
    m_form->setGeometry(p.left, p.top, p.width, p.height);
    // A window of its own (not a child of the main window's area) opens on the screen
    // it has now, whatever screen its placement was kept on.
    platform::keepOnScreen(*m_form);
    if (p.maximize)
        m_form->setWindowState(m_form->windowState() | Qt::WindowMaximized);
}

void TBaseForm::SavePlacement()
{
    if (TExtIniFile* file = SettingsFile())
        // Not written, the window only opens where it was before: nothing else is lost.
        std::ignore = WritePlacement(*file, SettingsSection(), CurrentPlacement());
}

} // namespace workstation
