#include "workstation/telegrams/services/tlgsql.h"

#include "platform/codepage.h"

namespace workstation {

namespace {

constexpr int kMaxTwsNameLength = 4;

} // namespace

QString ToSqlHex(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("''");
    return QStringLiteral("0x") + QString::fromLatin1(QByteArray(bytes.data(), bytes.size()).toHex().toUpper());
}

QString ToSqlHexText(const QString& text)
{
    return ToSqlHex(platform::fromUnicode(text, platform::CodePage::Cp1251));
}

QString SqlCp1251Literal(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("''");
    return QStringLiteral("_cp1251 ") + ToSqlHexText(text);
}

std::optional<QString> SqlIdentifier(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

bool IsTwsName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMaxTwsNameLength)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
        if (!ok)
            return false;
    }
    return true;
}

bool IsDigitsOnly(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

} // namespace workstation
