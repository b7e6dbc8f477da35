// The window's dialogs and pop-ups, each made when first needed.
#include "link/shell/widgets/tform_vumo.h"

#include "link/channel/widgets/prtwindow.h"
#include "link/shell/widgets/counterforms.h"
#include "link/shell/widgets/operatorforms.h"
#include "link/shell/widgets/smallforms.h"
#include "link/shell/widgets/tapeforms.h"
#include "link/shell/widgets/tform_confirmsendtlg.h"
#include "link/shell/widgets/tform_options.h"

namespace vorlink {

TForm_Options& TForm_Vumo::optionsForm()
{
    // Each form is made once, parented to this window so Qt deletes it with the window, and the
    // same object is returned on every later call.
    if (!m_options) {
        // The lambda holds the channel by reference, so the options dialog gets the channel's
        // current dial-up entries each time it calls it, not a list copied now.
        ChannelThread& channel = *m_engine->services().channel;
        m_options = new TForm_Options(
            m_engine->services().ui, *m_engine->services().sound, [&channel] { return channel.DialUpEntries(); }, {}, this);
    }
    return *m_options;
}

TForm_ConfirmSendTlg& TForm_Vumo::confirmForm()
{
    if (!m_confirm)
        m_confirm = new TForm_ConfirmSendTlg(m_engine->services().ui, this);
    return *m_confirm;
}

TForm_About& TForm_Vumo::aboutForm()
{
    if (!m_about)
        m_about = new TForm_About(m_engine->values().instanceTitle(), this);
    return *m_about;
}

TForm_Exit& TForm_Vumo::exitForm()
{
    if (!m_exit)
        m_exit = new TForm_Exit(m_engine->values().instanceTitle(), this);
    return *m_exit;
}

TForm_Access& TForm_Vumo::accessForm()
{
    if (!m_access)
        m_access = new TForm_Access(this);
    return *m_access;
}

TForm_PrtWindowMessage& TForm_Vumo::errorWindow()
{
    if (!m_errorWindow)
        m_errorWindow = new TForm_PrtWindowMessage(this);
    return *m_errorWindow;
}

TForm_Counters& TForm_Vumo::countersForm()
{
    if (!m_counters)
        m_counters = new TForm_Counters(this);
    return *m_counters;
}

TForm_AutoKSS& TForm_Vumo::autoKssForm()
{
    if (!m_autoKss)
        m_autoKss = new TForm_AutoKSS(this);
    return *m_autoKss;
}

TForm_RaketaConfirm& TForm_Vumo::raketaForm()
{
    // The send callback looks up the engine's line only when it runs, so the form sends through
    // whatever line the engine then has.
    if (!m_raketa) {
        const EngineServices& services = m_engine->services();
        m_raketa = new TForm_RaketaConfirm(
            services.ui, *services.sound, *services.otherModal,
            [this](const QByteArray& text) { m_engine->line().SendToLine(text); }, m_second, this);
        // The shared pop-up title is set only when the form is made; a form made before the
        // program has a title keeps its own title.
        if (m_popupTitle)
            m_raketa->setWindowTitle(*m_popupTitle);
    }
    return *m_raketa;
}

TForm_Info& TForm_Vumo::infoForm()
{
    if (!m_info) {
        m_info
            = new TForm_Info(*m_engine->services().sound, *m_engine->services().otherModal, m_engine->journal(), m_second, this);
        if (m_popupTitle)
            m_info->setWindowTitle(*m_popupTitle);
    }
    return *m_info;
}

TForm_Message& TForm_Vumo::messageForm()
{
    if (!m_message) {
        m_message = new TForm_Message(m_engine->journal(), *m_engine->services().otherModal, this);
        // This pop-up takes the shared title with " [Message]" appended, unlike the raketa and
        // info pop-ups, which take it unchanged.
        if (m_popupTitle)
            m_message->setWindowTitle(*m_popupTitle + QStringLiteral(" [Message]"));
    }
    return *m_message;
}

TForm_Forward& TForm_Vumo::forwardForm()
{
    if (!m_forward)
        m_forward = new TForm_Forward(this);
    return *m_forward;
}

TForm_PerforatorIn& TForm_Vumo::tapeInForm()
{
    // The perforator service is dereferenced here, so it must be set before either tape dialog is
    // first asked for.
    if (!m_tapeIn)
        m_tapeIn = new TForm_PerforatorIn(*m_engine->services().perforator, m_engine->journal(), this);
    return *m_tapeIn;
}

TForm_PerforatorOut& TForm_Vumo::tapeOutForm()
{
    if (!m_tapeOut)
        m_tapeOut = new TForm_PerforatorOut(*m_engine->services().perforator, m_engine->journal(), this);
    return *m_tapeOut;
}

// Unlike the tape input and output dialogs, the selection dialog takes no engine service, so it
// can be made before the perforator is set.
TForm_PerforatorUseSelect& TForm_Vumo::tapeSelectForm()
{
    if (!m_tapeSelect)
        m_tapeSelect = new TForm_PerforatorUseSelect(this);
    return *m_tapeSelect;
}

} // namespace vorlink
