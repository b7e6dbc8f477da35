/*
 * Runs a report as load-then-save and gives loaders and savers their shared helpers: dataset rows
 * become attributes of tree elements in code page 1251, and savers read those attributes back as
 * text, integers or doubles. A saver sees only the tree that Load returned, and is not called when
 * Load returned none.
 */
#include "workstation/cash/report/report.h"

#include "platform/codepage.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/journal/cashlogger.h"

#include <algorithm>
#include <climits>

namespace workstation {
namespace {

const QByteArray kRowElement = "subbody";

// Decodes 1251 bytes, here the attribute name that GetValue logs as missing.
QString fromWin(const QByteArray& bytes)
{
    return platform::toUnicode(bytes, platform::CodePage::Cp1251);
}

} // namespace

void CReportEntity::Run()
{
    if (!m_loader)
        return;
    CXML* tree = m_loader->Load();
    if (tree && m_saver)
        m_saver->Save(tree);
}

CXML* CReportLoaderEntity::Load()
{
    m_xml.Children().Clear();
    return &m_xml;
}

void CReportLoaderDataSet::AddFields(const DbQuery& dataset, CElement* element)
{
    for (int i = 0; i < dataset.fieldCount(); ++i)
        element->AddValue(platform::fromUnicode(dataset.fieldName(i), platform::CodePage::Cp1251),
                          platform::fromUnicode(dataset.value(i), platform::CodePage::Cp1251));
}

void CReportLoaderDataSet::AddRows(DbQuery& dataset, CElement* element)
{
    // The position is put back only when it was positive; a dataset that started at 0 is left at
    // its end after the loop.
    const int recNo = dataset.recNo();
    for (dataset.first(); !dataset.eof(); dataset.next())
        AddFields(dataset, element->AddElement(kRowElement));
    if (recNo > 0)
        dataset.setRecNo(recNo);
}

void CReportSaverEntity::Log(const QString& text) const
{
    LogLine(m_logger, text);
}

QByteArray CReportSaverEntity::GetValue(const CElement* element, const QByteArray& name) const
{
    if (const CValue* value = element ? element->FindValue(name) : nullptr)
        return value->Value();
    Log(QStringLiteral("Не удалось найти значение"));
    Log(fromWin(name));
    return {};
}

int32_t CReportSaverEntity::GetIntValue(const CElement* element, const QByteArray& name) const
{
    const QByteArray text = GetValue(element, name);
    qsizetype i = 0;
    // Reads the leading number by hand. Digits stop growing past INT_MAX + 1, so the long long
    // never overflows, and the clamp then turns "-2147483648" into INT_MIN and "99999999999" into
    // INT_MAX.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        number = std::min<long long>(number * 10 + (text[i] - '0'), 1LL + INT_MAX);
    number = negative ? -number : number;
    return int32_t(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

double CReportSaverEntity::GetFloatValue(const CElement* element, const QByteArray& name) const
{
    bool ok = false;
    // Blanks around the number are dropped first, so " 3.5 " gives 3.5.
    const double number = GetValue(element, name).trimmed().toDouble(&ok);
    return ok ? number : 0.0;
}

} // namespace workstation
