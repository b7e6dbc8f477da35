// Settings files with Windows profile semantics: any file content, then one write
// of a name and value taken from the input, which must read back as written and
// leave every other key as it was.
#include "fuzz/fuzzinput.h"
#include "fuzz/scratchfile.h"
#include "platform/inifile.h"

#include <utility>
#include <vector>

using namespace platform;

namespace {

// How a value reads back: trimmed and without one pair of surrounding quotes.
QByteArray readForm(const QByteArray& value)
{
    QByteArray t = value.trimmed();
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        t = t.mid(1, t.size() - 2);
    return t;
}

// Enough keys to see a write disturb its neighbours, few enough to stay fast.
constexpr qsizetype kKeysChecked = 16;

// The first keys of the file, with the value each reads as; a name listed twice
// reads its first occurrence.
std::vector<std::pair<std::pair<QString, QString>, QByteArray>> snapshot(const IniFile& ini)
{
    std::vector<std::pair<std::pair<QString, QString>, QByteArray>> all;
    for (const QString& section : ini.sectionNames()) {
        for (const QString& key : ini.keyNames(section)) {
            if (qsizetype(all.size()) >= kKeysChecked)
                return all;
            FUZZ_CHECK(ini.valueExists(section, key));
            all.push_back({{section, key}, ini.readBytes(section, key)});
        }
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::ScratchFile scratch(QStringLiteral("fuzz.ini"));
    fuzz::Input input(data, size);
    const QString section = toUnicode(input.bytes(12), CodePage::Cp1251);
    const QString key = toUnicode(input.bytes(12), CodePage::Cp1251);
    const QByteArray value = input.bytes(24);
    const QByteArray content = input.rest();
    scratch.write(content);

    IniFile ini(scratch.path());
    const auto before = snapshot(ini);
    (void)ini.readInteger(section, key, 0);
    (void)ini.readBool(section, key, false);

    if (!ini.writeBytes(section, key, value))
        return 0;
    FUZZ_CHECK(ini.readBytes(section, key, "\x01") == readForm(value));
    FUZZ_CHECK(ini.valueExists(section, key) == true);
    for (const auto& [name, old] : before) {
        if (name.first.compare(section, Qt::CaseInsensitive) == 0 && name.second.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        FUZZ_CHECK(ini.readBytes(name.first, name.second) == old);
    }
    return 0;
}
