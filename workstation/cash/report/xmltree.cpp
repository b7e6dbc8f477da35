/*
 * Turns a tree of named elements and attributes into XML text with CR LF line ends, and maps
 * code-page names to numbers. AddElement and FindElement walk dot-separated paths, AddValue
 * attaches attributes, and WriteElement writes an element and its subtree recursively. CXML::Write
 * writes the root's own attributes as the declaration line, then each top-level child. With recode
 * it then translates the whole buffer between code pages through a platform table. The code-page
 * numbers are indices into kPages, so the two tables must agree.
 */
#include "workstation/cash/report/xmltree.h"

#include "platform/codepage.h"

#include <QList>

namespace workstation {
namespace {

struct CodePageName {
    const char* name;
    int32_t number;
};

// Several aliases share a number. The lookup is an exact byte comparison, and the first matching
// entry wins.
constexpr CodePageName kCodePageNames[] = {
    {"CP-866", 0}, {"KOI8-R", 1}, {"CP1251", 2},       {"DOS", 0},   {"866", 0},  {"CP866", 0},
    {"WIN", 2},    {"1251", 2},   {"windows-1251", 2}, {"KOI8R", 1}, {"KOI8", 1},
};

// The order must match the numbers above: index 0 is 866, 1 is KOI8-R and 2 is 1251.
constexpr platform::CodePage kPages[] = {platform::CodePage::Cp866, platform::CodePage::Koi8r, platform::CodePage::Cp1251};

const QByteArray kEncoding = "encoding";
const QByteArray kDefaultEncoding = "CP866";

// Values and texts are the register's and the operator's: a name such as
// "Касса <1> & \"A\"" must not end the attribute or open a tag. The bytes are
// 866/1251 text, whose ASCII half is ASCII, so escaping byte by byte is safe.
void appendEscaped(QByteArray& buffer, const QByteArray& text)
{
    for (const char c : text) {
        switch (c) {
        case '&':
            buffer += "&amp;";
            break;
        case '<':
            buffer += "&lt;";
            break;
        case '>':
            buffer += "&gt;";
            break;
        case '"':
            buffer += "&quot;";
            break;
        case '\'':
            buffer += "&apos;";
            break;
        default:
            buffer += c;
        }
    }
}

// Writes each attribute in insertion order as ` name="value"`. Only the value is escaped. For
// example, name id with value a"b becomes ` id="a&quot;b"`.
void appendValues(QByteArray& buffer, const TNodeList<CValue>& values)
{
    for (int32_t i = 0; i < values.Count(); ++i) {
        const CValue* value = values.Item(i);
        buffer += ' ';
        buffer += value->Name();
        buffer += "=\"";
        appendEscaped(buffer, value->Value());
        buffer += '"';
    }
}

} // namespace

// A linear scan of kCodePageNames, so "WIN" gives 2 and "cp866" gives -1.
int32_t CodePageNumber(const QByteArray& name)
{
    for (const CodePageName& entry : kCodePageNames)
        if (name == entry.name)
            return entry.number;
    return -1;
}

// Each part's element becomes the parent of the next part's. The raw pointer is taken before
// Append because Append moves the unique_ptr out. A fresh node has no owner, so Append accepts it.
CElement* CElement::AddElement(const QByteArray& path)
{
    CElement* parent = this;
    for (const QByteArray& part : path.split('.')) {
        auto child = std::make_unique<CElement>(part, parent);
        CElement* raw = child.get();
        parent->m_children.Append(child);
        parent = raw;
    }
    return parent;
}

// Each step follows only the first child with that name. For "a.b", a b under a later a is not
// found.
CElement* CElement::FindElement(const QByteArray& path) const
{
    const CElement* element = this;
    for (const QByteArray& part : path.split('.')) {
        element = element->m_children.Find(part);
        if (!element)
            return nullptr;
    }
    return const_cast<CElement*>(element);
}

// The text is set and the pointer kept before Append, which empties node.
CValue* CElement::AddValue(const QByteArray& name, const QByteArray& value)
{
    auto node = std::make_unique<CValue>(name, this);
    node->SetText(value);
    CValue* raw = node.get();
    m_values.Append(node);
    return raw;
}

// There are three shapes. With children: an open tag, the children, then a close tag, and Text is
// ignored. With text only: the text inline. With neither: `<name />`. Element names are written as
// they are.
bool CElement::WriteElement(QByteArray& buffer) const
{
    buffer += '<';
    buffer += Name();
    appendValues(buffer, m_values);
    if (m_children.Count() > 0) {
        buffer += ">\r\n";
        for (int32_t i = 0; i < m_children.Count(); ++i)
            if (!m_children.Item(i)->WriteElement(buffer))
                return false;
        buffer += "</" + Name() + ">\r\n";
    } else if (!Text().isEmpty()) {
        buffer += '>';
        appendEscaped(buffer, Text());
        buffer += "</" + Name() + ">\r\n";
    } else {
        buffer += " />\r\n";
    }
    return true;
}

// The root's name is empty. version and encoding are its own attributes, written in the `<?xml ...
// ?>` line rather than as an element.
CXML::CXML()
    : CElement(QByteArray())
{
    AddValue("version", "1.0");
    AddValue(kEncoding, kDefaultEncoding);
    SetEncoding(kDefaultEncoding);
    SetTextEncoding(kDefaultEncoding);
}

// An unknown name changes nothing and returns 0. Otherwise the number and the declared attribute
// are updated together.
int CXML::SetEncoding(const QByteArray& name)
{
    const int32_t number = CodePageNumber(name);
    if (number < 0)
        return 0;
    m_encoding = number;
    if (CValue* value = FindValue(kEncoding))
        value->SetText(name);
    else
        AddValue(kEncoding, name);
    return 1;
}

// Only the number changes. The declaration is not touched.
int CXML::SetTextEncoding(const QByteArray& name)
{
    const int32_t number = CodePageNumber(name);
    if (number < 0)
        return 0;
    m_textEncoding = number;
    return 1;
}

int CXML::Write(QByteArray& buffer, int recode)
{
    buffer = "<?xml";
    appendValues(buffer, Values());
    buffer += " ?>\r\n";
    for (int32_t i = 0; i < Children().Count(); ++i)
        if (!Children().Item(i)->WriteElement(buffer))
            return 0;
    if (!recode)
        return 1;
    // An attribute edited through Values() bypasses SetEncoding, so it is re-read here. An unknown
    // declared name keeps the previous m_encoding.
    if (const CValue* value = FindValue(kEncoding)) {
        const int32_t declared = CodePageNumber(value->Value());
        if (declared >= 0)
            m_encoding = declared;
    }
    // Equal pages skip the translation. With text in 1251 (2) declared as 866 (0), the table maps
    // Cp1251 to Cp866. Each byte is indexed as unsigned char so that bytes of 0x80 and above are
    // not negative.
    if (m_encoding != m_textEncoding) {
        const platform::ByteTable& table = platform::recodeTable(kPages[m_textEncoding], kPages[m_encoding]);
        for (char& byte : buffer) {
            if (!byte)
                break;
            byte = static_cast<char>(table[static_cast<unsigned char>(byte)]);
        }
    }
    return 1;
}

} // namespace workstation
