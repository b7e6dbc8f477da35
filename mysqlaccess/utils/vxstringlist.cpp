/*
 * Converts TVXStringList between its lines and one text, joined or split by the list's line break,
 * and between its lines and comma text.
 */
#include "mysqlaccess/utils/vxstringlist.h"

#include "common/commatext/commatext.h"

QString TVXStringList::GetTextStr() const
{
    QString text;
    qsizetype size = 0;
    for (const QString& line : *this)
        size += line.size() + m_lineBreak.size();
    text.reserve(size);
    for (const QString& line : *this) {
        text += line;
        text += m_lineBreak;
    }
    return text;
}

void TVXStringList::SetTextStr(const QString& text)
{
    clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && !m_lineBreak.contains(text[i]))
            ++i;
        append(text.mid(start, i - start));
        // A run of break characters ends one line, so only a break at the very start yields an
        // empty line.
        while (i < n && m_lineBreak.contains(text[i]))
            ++i;
    }
}

QString TVXStringList::CommaText() const
{
    return common::joinCommaText(*this);
}

void TVXStringList::SetCommaText(const QString& text)
{
    // Only the strings are replaced; the line break set on the list stays.
    QStringList::operator=(common::splitCommaText(text));
}
