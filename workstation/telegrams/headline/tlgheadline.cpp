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
    int end = from;
    while (end < text.size() && text[end].unicode() >= u'0' && text[end].unicode() <= u'9')
        ++end;
    bool ok = false;
    const int value = text.mid(from, end - from).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return std::make_pair(value, end);
}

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
    if (fromIndex.isEmpty())
        return TwoDigits(outNumber);
    return fromIndex + QLatin1Char('/') + TwoDigits(outNumber);
}

QString NextOutNumberSql(const QString& mainDatabase, int depart, int number)
{
    // The day is the server's present day on the office's clock, stored times read on it.
    return QStringLiteral("select GREATEST(count(*), ifnull(max(OUT_NUMBER),0)) as max_DayNumber from tlg where  to_days(")
        + OfficeNowSql(mainDatabase) + QStringLiteral(") = to_days(") + OfficeTimeSql(QStringLiteral("datetime"), mainDatabase)
        + QStringLiteral(")  and direct = 0 and os =") + QString::number(depart) + QStringLiteral(" and tws=")
        + QString::number(number);
}

QString BlankLineBreaks(const QString& text)
{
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

HandTypedHeadline ParseHandTypedHeadline(const QString& text)
{
    HandTypedHeadline h;
    const int i = firstDigit(text);
    if (i >= 0) {
        h.fromTown = trimRight(text.left(i));
        const QString r = TrimControls(text.mid(i));
        const int blank = int(r.indexOf(QLatin1Char(' ')));
        h.cashNumber = blank < 0 ? QString() : r.left(blank);
    }
    const auto first = leadingNumber(h.cashNumber, 0);
    bool pair = false;
    if (first && first->second < h.cashNumber.size()) {
        const QChar sep = h.cashNumber[first->second];
        if (sep == QLatin1Char('/') || sep == QLatin1Char('\\')) {
            if (const auto second = leadingNumber(h.cashNumber, first->second + 1)) {
                h.fromIndex = QString::number(first->first);
                h.outNumber = second->first;
                pair = true;
            }
        }
    }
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

bool TlgHeadline::RefreshHeadline(bool renumber, bool refreshTime, const HeadlineContext& c)
{
    if (!c.editable && !c.annulMode) {
        m_caption = Caption(c.homeRegion);
        return false;
    }
    if (c.inputHeadlineMode == 1 && !renumber && c.editable)
        return false;
    const QDateTime t = OfficeTime(c.now, c.correctTimeTZ);
    m_officeDate = t.date();
    if (renumber || refreshTime) {
        // While the office day is not the PC's day, every refresh renumbers.
        if (m_officeDate.day() != c.now.date().day())
            renumber = true;
        m_officeHours = TwoDigits(t.time().hour());
        m_officeMinutes = TwoDigits(t.time().minute());
    }
    if (renumber) {
        m_numberError.clear();
        if (c.newRow) {
            // A failed count keeps the number shown: 1 would repeat the day's first one.
            if (DbExecSQL(&m_query, NextOutNumberSql(c.mainDatabase, c.depart, c.number), 1, 1) != 0) {
                m_numberError = DbLastError(&m_query);
            } else {
                m_query.first();
                m_outNumber = DbGetInt(&m_query, QStringLiteral("max_DayNumber")) + 1;
            }
        } else {
            m_outNumber = c.editedOutNumber;
        }
    }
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

HandTypedHeadline TlgHeadline::HeadlineChange(const QString& fieldText)
{
    const HandTypedHeadline h = ParseHandTypedHeadline(fieldText);
    m_headline = fieldText;
    m_fieldText = fieldText;
    m_outNumber = h.outNumber;
    m_cashNumber = h.cashNumber;
    return h;
}

std::optional<std::pair<int, int>> TlgHeadline::Selection(const QString& fieldText) const
{
    const int i = firstDigit(fieldText);
    if (i < 0)
        return std::nullopt;
    return std::make_pair(i, int(m_cashNumber.size()));
}

} // namespace workstation
