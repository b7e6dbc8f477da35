/*
 * Tests the conversion between set values and their bracketed text, using TTypeInfo records built
 * by hand. A set type points to its element type, which supplies the kind, the ordinal range and,
 * for enumerations, the names. SetToString writes the members in ordinal order with a chosen
 * separator and brackets, and StringToSet parses text back. Both raise EConvertError with a fixed
 * message when the type or the text does not fit.
 */
#include "admin/shell/settext.h"
#include "mysqlaccess/utils/econverterror.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

// An enumeration with ordinals 0 to 2, named by the list; kOptions is a set of it.
const TTypeInfo kOptionElement{
    TTypeKind::tkEnumeration, 0, 2, {"ioShowPrimKeyWarning", "ioConfirmDelete", "ioSaveWindows"}, nullptr};
const TTypeInfo kOptions{TTypeKind::tkSet, 0, 0, {}, &kOptionElement};
// Integer elements from 1 to 10, the range quoted by the [11] error below.
const TTypeInfo kSmallIntElement{TTypeKind::tkInteger, 1, 10, {}, nullptr};
const TTypeInfo kSmallInts{TTypeKind::tkSet, 0, 0, {}, &kSmallIntElement};
// Character elements from 0 to 255, the range quoted in the #300 error.
const TTypeInfo kCharElement{TTypeKind::tkChar, 0, 255, {}, nullptr};
const TTypeInfo kChars{TTypeKind::tkSet, 0, 0, {}, &kCharElement};
// An integer type with no element type, used to draw the error for a type that is not a set.
const TTypeInfo kNotASet{TTypeKind::tkInteger, 0, 10, {}, nullptr};

// Each ordinal only sets a bit, so neither order nor repetition changes the result.
TSetValue members(std::initializer_list<int> ordinals)
{
    TSetValue value;
    for (int ordinal : ordinals)
        value.set(size_t(ordinal));
    return value;
}

// The parsed set, or the error's text.
std::variant<TSetValue, QString> parse(const TTypeInfo& type, const char* text)
{
    TSetValue value = members({1}); // members held before must not survive
    try {
        // StringToSet fills value in place; on failure the message is returned instead, so one
        // variant compares both outcomes.
        StringToSet(QString::fromLatin1(text), type, value);
        return value;
    } catch (const EConvertError& e) {
        return e.Message();
    }
}

} // namespace

TEST(VXSetString, SetToString)
{
    EXPECT_EQ(SetToString(kOptions, {}), QStringLiteral("[]"));
    EXPECT_EQ(SetToString(kOptions, members({0})), QStringLiteral("[ioShowPrimKeyWarning]"));
    // Members come out in ordinal order, not in the order they were set: {2, 0} writes ordinal 0
    // first.
    EXPECT_EQ(SetToString(kOptions, members({2, 0})), QStringLiteral("[ioShowPrimKeyWarning,ioSaveWindows]"));
    EXPECT_EQ(SetToString(kOptions, members({1, 2}), QStringLiteral("; "), QStringLiteral("("), QStringLiteral(")")),
              QStringLiteral("(ioConfirmDelete; ioSaveWindows)"));
    EXPECT_EQ(SetToString(kSmallInts, members({1, 10})), QStringLiteral("[1,10]"));
    // Character members appear quoted, with a quote doubled inside its quotes, while 10 and 200
    // are written as #codes.
    EXPECT_EQ(SetToString(kChars, members({10, '\'', 'a', 200})), QStringLiteral("[#10,'''','a',#200]"));
}

TEST(VXSetString, StringToSet)
{
    using Result = std::variant<TSetValue, QString>;
    struct Case {
        const TTypeInfo* type;
        const char* text;
        Result expected;
    };
    // Empty or blank text gives the empty set. Brackets are optional, names match regardless of
    // case, and commas, semicolons and blanks all separate members. Characters also take #decimal
    // and #$hex codes. Errors quote the text from where parsing stopped, and a type that is not a
    // set fails with the SetToString message even here.
    const Case cases[] = {
        {&kOptions, "[]", members({})},
        {&kOptions, "", members({})},
        {&kOptions, "   ", members({})},
        {&kOptions, " [ ioShowPrimKeyWarning , ioSaveWindows ] ", members({0, 2})},
        {&kOptions, "[IOCONFIRMDELETE]", members({1})},
        {&kOptions, "ioConfirmDelete;ioSaveWindows", members({1, 2})},
        {&kOptions, "ioConfirmDelete ioSaveWindows", members({1, 2})},
        {&kOptions, "[ioBogus]", QStringLiteral("StringToSet: 'ioBogus' is not a valid literal for the set type")},
        {&kSmallInts, "[2,10]", members({2, 10})},
        {&kSmallInts, "[11]", QStringLiteral("StringToSet: 11 is out of range [1..10]")},
        {&kSmallInts, "[x]", QStringLiteral("StringToSet: 'x' is not a valid literal for the set type")},
        {&kChars, "[#10,'''','a',#200]", members({10, '\'', 'a', 200})},
        {&kChars, "[#$41, 'b']", members({'A', 'b'})},
        {&kChars, "[x]", QStringLiteral("StringToSet: Not a valid character (x])")},
        {&kChars, "['ab']", QStringLiteral("StringToSet: Not a valid character ('ab'])")},
        {&kChars, "[#300]", QStringLiteral("StringToSet: Character #300 is out of range [#0..#255]")},
        {&kNotASet, "[]", QStringLiteral("SetToString: argument must be a set type; tkInteger not allowed")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(*c.type, c.text), c.expected) << c.text;
}

TEST(VXSetString, WrongTypesRaiseTheConversionError)
{
    // Runs the call and returns the error's text, or an empty string when nothing is thrown.
    const auto message = [](auto&& call) -> QString {
        try {
            call();
        } catch (const EConvertError& e) {
            return e.Message();
        }
        return {};
    };
    EXPECT_EQ(message([] { SetToString(kNotASet, {}); }),
              QStringLiteral("SetToString: argument must be a set type; tkInteger not allowed"));
    const TTypeInfo floatType{TTypeKind::tkFloat, 0, 0, {}, nullptr};
    // OrdToString refuses a float kind because it has no ordinal.
    EXPECT_EQ(message([&] { OrdToString(floatType, 1); }), QStringLiteral("OrdToString: type kind must be ordinal, not tkFloat"));
}
