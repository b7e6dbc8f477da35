/*
 * Builds the entry form's headline: it parses a hand-typed headline into town, cash number, sender
 * index and out number, and fills the headline stencil from the office's day, time and next out
 * number. RefreshHeadline reads the office's now and the day's count from the server in one
 * statement and keeps the offset from the computer's clock in m_serverAhead. A time refresh then
 * moves the shown time by the computer's clock, and queries again only when the shown minute no
 * longer matches. m_countedDate records the day m_outNumber was counted in, so a new office day
 * forces renumbering.
 */
#include "workstation/telegrams/headline/tlgheadline.h"
#include "workstation/core/db/officetime.h"

#include "platform/clock.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/telegrams/exchange/tlgexchange.h"
#include "workstation/telegrams/stencils/tlgstencils.h"

namespace workstation {

namespace {

const QString kDomesticCaption = QStringLiteral("ТЕЛЕГРАММА ");
const QString kInternationalCaption = QStringLiteral("МЕЖДУНАРОДНАЯ ТЕЛЕГРАММА ");

// Index of the first ASCII digit, -1 when there is none; ParseHandTypedHeadline and Selection both
// take it as the start of the cash number.
int firstDigit(const QString& text)
{
    for (int i = 0; i < text.size(); ++i)
        if (text[i].unicode() >= u'0' && text[i].unicode() <= u'9')
            return i;
    return -1;
}

// The leading decimal number of the text and where it ends.
std::optional<std::pair<int, int>> leadingNumber(const QString& text, int from)
{
    // With no digit at `from`, mid is empty and toInt fails, giving nullopt; a run too long for
    // int fails too. Example: "12/34" from 0 gives (12, 2).
    int end = from;
    while (end < text.size() && text[end].unicode() >= u'0' && text[end].unicode() <= u'9')
        ++end;
    bool ok = false;
    const int value = text.mid(from, end - from).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return std::make_pair(value, end);
}

// Drops trailing blanks and every character below a blank, such as CR, LF and tab.
QString trimRight(const QString& text)
{
    int end = int(text.size());
    while (end > 0 && text[end - 1].unicode() <= u' ')
        --end;
    return text.left(end);
}

} // namespace

QString CashNumberText(const QString& fromIndex, int outNumber)
{
    // With no sender's index only the number is written, without the slash.
    if (fromIndex.isEmpty())
        return TwoDigits(outNumber);
    return fromIndex + QLatin1Char('/') + TwoDigits(outNumber);
}

// Example: three outgoing rows today numbered 1, 2 and 7 give 7, and the caller adds 1 for 8. With
// no rows, count is 0 and ifnull turns the null max into 0, so the day starts at 1.
QString NextOutNumberSql(const QString& mainDatabase, int depart, int number)
{
    // The day is the server's present day on the office's clock; the office's now comes
    // from the same statement, so the headline's day is the day the number was counted in.
    return QStringLiteral("select n.max_DayNumber, date_format(") + OfficeNowSql(mainDatabase)
        + QStringLiteral(",'%Y-%m-%d %H:%i:%s') as office_now from (select GREATEST(count(*), ifnull(max(OUT_NUMBER),0)) "
                         "as max_DayNumber from tlg where ")
        + OfficeTodayRangeSql(QStringLiteral("datetime"), mainDatabase) + QStringLiteral(" and direct = 0 and os =")
        + QString::number(depart) + QStringLiteral(" and tws=") + QString::number(number) + QStringLiteral(") as n");
}

QString BlankLineBreaks(const QString& text)
{
    // Each character is replaced one for one, so the text's length and positions stay as they
    // were.
    QString out = text;
    for (QChar& c : out)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c == QLatin1Char('|'))
            c = QLatin1Char(' ');
    return out;
}

QString TrimControls(const QString& text)
{
    int start = 0;
    while (start < text.size() && text[start].unicode() <= u' ')
        ++start;
    return trimRight(text.mid(start));
}

// Example: "МОСКВА 123/45 10" has its first digit at 7, giving town "МОСКВА" and cash number
// "123/45", then index "123" and out number 45.
HandTypedHeadline ParseHandTypedHeadline(const QString& text)
{
    HandTypedHeadline h;
    const int i = firstDigit(text);
    if (i >= 0) {
        h.fromTown = trimRight(text.left(i));
        const QString r = TrimControls(text.mid(i));
        const int blank = int(r.indexOf(QLatin1Char(' ')));
        // Without a blank after the number, the cash number stays empty and the out number becomes
        // 0.
        h.cashNumber = blank < 0 ? QString() : r.left(blank);
    }
    const auto first = leadingNumber(h.cashNumber, 0);
    bool pair = false;
    if (first && first->second < h.cashNumber.size()) {
        const QChar sep = h.cashNumber[first->second];
        if (sep == QLatin1Char('/') || sep == QLatin1Char('\\')) {
            if (const auto second = leadingNumber(h.cashNumber, first->second + 1)) {
                // Rewritten from the parsed integer, so leading zeros are dropped: "012/45" gives
                // index "12".
                h.fromIndex = QString::number(first->first);
                h.outNumber = second->first;
                pair = true;
            }
        }
    }
    // A lone "45" gives no index and number 45. "123/" with no digit after the slash also lands
    // here and takes 123 as the out number.
    if (!pair) {
        h.fromIndex.clear();
        h.outNumber = first ? first->first : 0;
    }
    h.fromTown = TrimControls(h.fromTown);
    h.cashNumber = TrimControls(h.cashNumber);
    return h;
}

TlgHeadline::TlgHeadline(DbQuery& query)
    : m_query(query)
{
}

QString TlgHeadline::Caption(bool homeRegion) const
{
    return (homeRegion ? kDomesticCaption : kInternationalCaption) + m_cashNumber;
}

// The readings keep their date and time and are labelled UTC, so secsTo is the plain difference of
// what the clocks read.
QDateTime TlgHeadline::asUtc(const QDateTime& local)
{
    // Wall-clock readings compared as they read: no zone's daylight saving between them.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

// Keeps the office date and the two-digit hour and minute that the stencil is filled with.
void TlgHeadline::show(const QDateTime& officeNow)
{
    m_officeDate = officeNow.date();
    m_officeHours = TwoDigits(officeNow.time().hour());
    m_officeMinutes = TwoDigits(officeNow.time().minute());
}

bool TlgHeadline::showsMinute(const QDateTime& officeNow) const
{
    return officeNow.date() == m_officeDate && TwoDigits(officeNow.time().hour()) == m_officeHours
        && TwoDigits(officeNow.time().minute()) == m_officeMinutes;
}

bool TlgHeadline::RefreshHeadline(bool renumber, bool refreshTime, const HeadlineContext& c)
{
    // A read-only form outside annul mode gets only its caption refreshed.
    if (!c.editable && !c.annulMode) {
        m_caption = Caption(c.homeRegion);
        return false;
    }
    // In hand-typed mode an editable form keeps the operator's headline unless renumbering is
    // asked for.
    if (c.inputHeadlineMode == 1 && !renumber && c.editable)
        return false;
    const QDateTime computer = asUtc(c.now);
    // Without renumbering or a time refresh the shown time stays as it is. Only before anything
    // was shown is it set, from the computer's clock less CorrectTimeTZ, without a query.
    if (!renumber && !refreshTime) {
        if (!m_officeDate.isValid())
            show(asUtc(OfficeTime(c.now, c.correctTimeTZ)));
    } else if (renumber || !m_serverAhead || !showsMinute(computer.addSecs(*m_serverAhead))) {
        // The office's now and the day's count come from the server in one statement:
        // the computer's clock may be slow or in another zone than the day counted. In
        // between, the computer's clock moves the shown time, once a minute at most.
        QDateTime officeNow;
        std::optional<int> counted;
        if (DbExecSQL(&m_query, NextOutNumberSql(c.mainDatabase, c.depart, c.number), 1, 1) == 0 && !m_query.isEmpty()) {
            m_query.first();
            officeNow = QDateTime::fromString(DbGetString(&m_query, QStringLiteral("office_now")),
                                              QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            officeNow.setTimeSpec(Qt::UTC);
            counted = DbGetInt(&m_query, QStringLiteral("max_DayNumber"));
        }
        // Both values must parse, or the read counts as failed. Example: computer 10:00:00 and
        // server 12:00:30 store 7230 seconds ahead and show 12:00. A refresh at 10:00:20 reads
        // 12:00:50, still shown, so no query is made; at 10:00:40 it reads 12:01:10 and queries.
        const bool read = counted && officeNow.isValid();
        // Unread, the computer's clock is shown, and no number is counted on it.
        m_serverAhead = computer.secsTo(read ? officeNow : asUtc(OfficeTime(c.now, c.correctTimeTZ)));
        show(computer.addSecs(*m_serverAhead));
        // A new day since the number was counted renumbers.
        if (read && c.newRow && m_officeDate != m_countedDate)
            renumber = true;
        // m_countedDate starts invalid, so the first successful read for a new row always
        // renumbers.
        if (renumber) {
            m_numberError.clear();
            // An existing row keeps its stored number.
            if (!c.newRow) {
                m_outNumber = c.editedOutNumber;
            } else if (!read) {
                // A failed count keeps the number shown: 1 would repeat the day's first one.
                m_numberError = DbLastError(&m_query);
                if (m_numberError.isEmpty())
                    m_numberError = QStringLiteral("сервер не назвал текущее время");
            } else {
                m_outNumber = *counted + 1;
                m_countedDate = m_officeDate;
            }
        }
    }
    // In hand-typed mode a renumbered headline leaves the cash number empty for the operator to
    // type.
    m_cashNumber = renumber && c.inputHeadlineMode == 1 ? QString() : CashNumberText(c.fromIndex, m_outNumber);
    HeadlineStencilValues v;
    v.fromTown = c.fromTown;
    v.cashNumber = m_cashNumber;
    v.words = c.words;
    v.day = m_officeDate.day();
    v.month = m_officeDate.month();
    v.hours = m_officeHours;
    v.minutes = m_officeMinutes;
    const QString filled = FillHeadlineStencil(c.international ? c.mtlgHeadStencil : c.headlineStencil, v);
    // An international headline keeps its line breaks in m_headline, while the one-line field
    // shows them as blanks.
    if (c.international) {
        m_headline = filled;
        m_fieldText = BlankLineBreaks(filled);
        m_caption = kInternationalCaption + m_cashNumber;
    } else {
        m_fieldText = TrimControls(filled);
        m_headline = m_fieldText;
        m_caption = kDomesticCaption + m_cashNumber;
    }
    return true;
}

// The typed text is kept as it is. A text without a number sets the out number to 0.
HandTypedHeadline TlgHeadline::HeadlineChange(const QString& fieldText)
{
    const HandTypedHeadline h = ParseHandTypedHeadline(fieldText);
    m_headline = fieldText;
    m_fieldText = fieldText;
    m_outNumber = h.outNumber;
    m_cashNumber = h.cashNumber;
    return h;
}

// Example: for "МОСКВА 123/45 10" with cash number "123/45" this gives start 7 and length 6.
std::optional<std::pair<int, int>> TlgHeadline::Selection(const QString& fieldText) const
{
    const int i = firstDigit(fieldText);
    if (i < 0)
        return std::nullopt;
    return std::make_pair(i, int(m_cashNumber.size()));
}

} // namespace workstation
