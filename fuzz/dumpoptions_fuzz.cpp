// An option set as the settings keep it ("[toCreateTables,toDropTables]"): any text
// gives a set of the type's own members or the fallback, never a member it does not
// have, and the set's text reads back to the same set.
#include "admin/shell/settypes.h"
#include "fuzz/fuzzinput.h"
#include "mysqlaccess/utils/econverterror.h"

using namespace quarim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TTypeInfo* const types[]
        = {&DumpSrcOptionsType(), &DumpTrgOptionsType(), &MemoOptionsType(), &StringsOptionsType(), &InterfaceOptionsType()};
    fuzz::Input input(data, size);
    const TTypeInfo& type = *types[input.below(int(std::size(types)))];
    const QString text = input.flag() ? fuzz::utf16(input.rest()) : QString::fromUtf8(input.rest());

    TSetValue fallback;
    fallback.set(255); // no member of any of them: told apart from every real set
    const TSetValue value = SetFromText(text, type, fallback);
    if (value == fallback)
        return 0;
    const int members = int(type.CompType->Names.size());
    for (std::size_t bit = std::size_t(members); bit < value.size(); ++bit)
        FUZZ_CHECK(!value.test(bit));
    TSetValue again;
    StringToSet(SetToString(type, value), type, again);
    FUZZ_CHECK(again == value);
    return 0;
}
