/*
 * CountersCorrection works as a scope around a counter edit. Its constructor turns automatic mode
 * off if it was on, and its destructor turns it back on. Apply clamps the new input and output
 * numbers. When they differ from the current ones, it stops the link if it is open, journals old
 * and new values, stores the new ones and saves them. AutoKssRequest derives its index and channel
 * from the editor index and formats its journal line.
 */
#include "link/shell/engine/counters.h"

#include "link/channel/exchangejournal.h"
#include "link/shell/engine/vumoengine.h"

#include <algorithm>

namespace vorlink {
namespace {

// ChannelState value for which Apply sends the stop signal before changing the counters.
constexpr int kLinkOpen = 1;
constexpr qsizetype kIndexPrefix = 3;

} // namespace

CountersCorrection::CountersCorrection(VumoEngine& engine)
    : m_engine(engine)
    , m_wasAutomatic(engine.status().AutomaticMode)
{
    if (m_wasAutomatic)
        m_engine.SetAutomaticMode(false);
}

CountersCorrection::~CountersCorrection()
{
    if (m_wasAutomatic)
        m_engine.SetAutomaticMode(true);
}

bool CountersCorrection::Apply(int numberInput, int numberOutput)
{
    _tlg_status& status = m_engine.status();
    // Out-of-range values are pulled to the bounds, e.g. -3 becomes 0; a pair equal to the current
    // one returns false with no journal entry or save.
    numberInput = std::clamp(numberInput, 0, kMaxCounter);
    numberOutput = std::clamp(numberOutput, 0, kMaxCounter);
    if (numberInput == status.NumberInput && numberOutput == status.NumberOutput)
        return false;
    if (status.ChannelState == kLinkOpen)
        m_engine.line().SendServiceSignal(kSignalKsStop);
    // The entry names output before input, old values then new, and starts with '\r'.
    const QString entry = u'\r' + m_engine.journal().TimeStamp() + QStringLiteral(" КОРРЕКТИРОВКА СЧЕТЧИКОВ: ВАШ ")
        + QString::number(status.NumberOutput) + QStringLiteral(" НАШ ") + QString::number(status.NumberInput)
        + QStringLiteral(" => ВАШ ") + QString::number(numberOutput) + QStringLiteral(" НАШ ") + QString::number(numberInput);
    m_engine.journal().AddText(entry, kJournalInfo);
    status.NumberInput = numberInput;
    status.NumberOutput = numberOutput;
    // Stored at once, as every move of the counters is: a crash would otherwise
    // bring the old ones back.
    m_engine.line().SaveCounters();
    return true;
}

void AutoKssRequest::ResetIndex(const QString& editorIndex)
{
    // An index "680000" gives prefix "680", index "680997" and channel "680000". When the index
    // already matches, the channel is left untouched, and an editor index shorter than three
    // characters is used whole.
    const QString prefix = editorIndex.left(kIndexPrefix);
    if (index != prefix + QStringLiteral("997")) {
        index = prefix + QStringLiteral("997");
        channel = prefix + QStringLiteral("000");
    }
}

QString AutoKssRequest::Line() const
{
    // Fields are joined with spaces, channel and channelSub with '/', and the date is formatted as
    // day.month.
    return journalKind + u' ' + direction + u' ' + channel + u'/' + channelSub + u' ' + number + u' '
        + date.toString(QStringLiteral("dd.MM"));
}

} // namespace vorlink
