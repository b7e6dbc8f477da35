#include "workstation/telegrams/entry/tlgfieldtext.h"

#include "platform/codepage.h"

#include <QStringList>

#include <algorithm>

namespace workstation {

namespace {

bool breaksLine(char32_t ch)
{
    return ch == u'\n' || ch == u'\r' || ch == u'\t' || ch == u'\v' || ch == u'\f' || ch == 0x2028 || ch == 0x2029;
}

} // namespace

TlgFieldText TakeTlgFieldText(const QString& text, int cursor, bool oneLine)
{
    TlgFieldText taken;
    taken.cursor = cursor;
    QStringList refused;
    bool joined = false;
    for (qsizetype i = 0; i < text.size();) {
        const char32_t ch = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
            ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
            : char32_t(text.at(i).unicode());
        const qsizetype width = ch > 0xFFFF ? 2 : 1;
        const QString one = text.mid(i, width);
        if (oneLine && breaksLine(ch)) {
            joined = true;
            taken.text += u' ';
            if (i < cursor)
                taken.cursor -= int(width) - 1;
        } else if (ch <= 0xFFFF && platform::unicodeToByte(char16_t(ch), platform::CodePage::Cp1251) > 0) {
            taken.text += one;
        } else {
            if (!refused.contains(one))
                refused << one;
            if (i < cursor)
                taken.cursor -= int(std::min<qsizetype>(width, cursor - i));
        }
        i += width;
    }
    QStringList reasons;
    if (!refused.isEmpty())
        reasons << QStringLiteral("Не принято: «%1» — этих знаков нет в кодовой странице телеграммы (1251)")
                       .arg(refused.join(QStringLiteral("», «")));
    if (joined)
        reasons << QStringLiteral("Перевод строки и табуляция заменены пробелом: это поле в одну строку");
    taken.refusal = reasons.join(QStringLiteral("; "));
    return taken;
}

} // namespace workstation
