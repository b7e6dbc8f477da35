/*
 * Table-driven checks of the two helpers behind a check box for one member of a comma-separated
 * SET value. SetMemberState gives the box's state for a stored value, and SetMemberWrite gives
 * what setting the box writes back. Members match only whole and regardless of case, a member text
 * may itself join several members with commas, and a NULL value maps to the grayed state.
 */
#include "admin/shell/setmembers.h"

#include <gtest/gtest.h>

namespace {

using quarim::SetMemberState;
using quarim::SetMemberWrite;
using quarim::TSetBoxState;

struct StateCase {
    const char* value; // nullptr: NULL
    const char* member;
    TSetBoxState expected;
};

TEST(SetMembers, StateOfAMemberBox)
{
    // Rows pair a value and a member text with the expected state: an empty value or an empty
    // member is unchecked, and a member text listing several members is checked only when all of
    // them are present, in any order.
    const StateCase cases[] = {
        {"Select,Insert", "Insert", TSetBoxState::Checked},
        {"Select,Insert", "Update", TSetBoxState::Unchecked},
        {"select", "Select", TSetBoxState::Checked},
        {"", "Select", TSetBoxState::Unchecked},
        {nullptr, "Select", TSetBoxState::Grayed},
        {"Select", "", TSetBoxState::Unchecked},
        // Whole members only: a name contained in a longer one does not count.
        {"References", "Ref", TSetBoxState::Unchecked},
        {"Column_priv_x", "priv", TSetBoxState::Unchecked},
        {"Insert,Select", "Select,Insert", TSetBoxState::Checked},
        {"Select", "Select,Insert", TSetBoxState::Unchecked},
        {"\"Create view\",Select", "\"Create view\"", TSetBoxState::Checked},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "NULL") + " / " + c.member);
        // The null flag comes from the nullptr in the row, so SetMemberState is told that the
        // value is NULL rather than just empty.
        EXPECT_EQ(SetMemberState(c.value == nullptr, QString::fromLatin1(c.value), QString::fromLatin1(c.member)), c.expected);
    }
}

struct WriteCase {
    TSetBoxState state;
    const char* value;
    const char* member;
    const char* expected; // nullptr: not written; "<NULL>": NULL
};

TEST(SetMembers, WhatABoxWrites)
{
    // Each row gives a box state, the stored value, the member and the expected result. Unchecking
    // removes the member whatever its case, and removing the last member writes an empty string.
    // Checking "Insert" into "Update,Select" gives "Insert,Select,Update". Unchecking an absent
    // member or an empty member writes nothing, and the grayed state writes NULL.
    const WriteCase cases[] = {
        {TSetBoxState::Unchecked, "Select,Insert", "Insert", "Select"},
        {TSetBoxState::Checked, "Select", "Update", "Select,Update"},
        {TSetBoxState::Checked, "Update,Select", "Insert", "Insert,Select,Update"},
        {TSetBoxState::Checked, "Select", "select", "Select"},
        {TSetBoxState::Unchecked, "select,Insert", "Select", "Insert"},
        {TSetBoxState::Unchecked, "", "Select", nullptr},
        {TSetBoxState::Unchecked, "Select", "", nullptr},
        {TSetBoxState::Unchecked, "Select", "Select", ""},
        {TSetBoxState::Checked, "", "Select", "Select"},
        {TSetBoxState::Grayed, "Select", "Select", "<NULL>"},
        {TSetBoxState::Unchecked, "References", "Ref", "References"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.member);
        const std::optional<QVariant> written
            = SetMemberWrite(c.state, QString::fromLatin1(c.value), QString::fromLatin1(c.member), QString::fromLatin1(c.member));
        // nullptr in the row means nothing is written (an empty optional); "<NULL>" means a write
        // of an invalid QVariant.
        if (!c.expected) {
            EXPECT_FALSE(written.has_value());
        } else if (QByteArray(c.expected) == "<NULL>") {
            ASSERT_TRUE(written.has_value());
            EXPECT_FALSE(written->isValid());
        } else {
            ASSERT_TRUE(written.has_value());
            EXPECT_EQ(written->toString(), QString::fromLatin1(c.expected));
        }
    }
}

} // namespace
