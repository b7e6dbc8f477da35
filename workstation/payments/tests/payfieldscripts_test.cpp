/*
 * Tests three lookups used when filling payment fields: which script a field name is bound to,
 * which IsStart text goes with a service code, and how a client type text is matched against a
 * list of names. For client types it also checks the debug lines each try leaves.
 */
#include "workstation/payments/payfieldscripts.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

TEST(PayFieldScriptsTest, TheFirstBindingOfAFieldRunsWhateverItsCaseAndBlanks)
{
    // " phone " and "Phone" both match "Phone" and the earlier binding, 7, wins. Names are
    // therefore compared trimmed and without case, and the first duplicate takes precedence over
    // later ones.
    const std::vector<PayScriptBinding> bindings{
        {QStringLiteral(" phone "), 7}, {QStringLiteral("Phone"), 8}, {QStringLiteral("END_DATE"), 9}};
    EXPECT_EQ(7, FieldScriptFor(bindings, QStringLiteral("Phone")));
    EXPECT_EQ(9, FieldScriptFor(bindings, QStringLiteral("End_Date")));
    // An unbound field, or an empty list, gives nullopt rather than some default script.
    EXPECT_EQ(std::nullopt, FieldScriptFor(bindings, QStringLiteral("Account")));
    EXPECT_EQ(std::nullopt, FieldScriptFor({}, QStringLiteral("Phone")));
}

TEST(PayFieldScriptsTest, OnlyTheServiceStartCodesSendIsStartZero)
{
    // Only 205 to 207 give "0". The neighbours 204 and 208 and the unrelated 41 give "1", so both
    // edges of the range are pinned.
    const std::pair<int, const char*> cases[] = {{204, "1"}, {205, "0"}, {206, "0"}, {207, "0"}, {208, "1"}, {41, "1"}};
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(QString::fromLatin1(expected), IsStartFor(code)) << code;
}

TEST(PayFieldScriptsTest, ClientTypeIsTriedWholeThenByFirstWordThenByTheRest)
{
    const QStringList names{QStringLiteral("Население"), QStringLiteral("Организации"), QStringLiteral("Бюджетные организации")};
    // row is the expected index into names, or nullopt when no try matches. tries counts the texts
    // searched.
    struct Case {
        const char* text;
        std::optional<int> row;
        int tries;
    };
    const Case cases[] = {
        {"организации", 1, 1},             // whole text, any case
        {"Бюджет", 2, 1},                  // a prefix is enough
        {"Население города", 0, 2},        // the first word
        {"ООО   Бюджетные ", 2, 3},        // the rest, trimmed
        {"Прочие", std::nullopt, 1},       // one word: one try, then id 4
        {"Частные лица", std::nullopt, 3}, // every try fails
    };
    for (const Case& c : cases) {
        const ClientTypeLookup lookup = LookUpClientType(names, QString::fromUtf8(c.text));
        EXPECT_EQ(c.row, lookup.row) << c.text;
        // fallback is set exactly when no row was found.
        EXPECT_EQ(!c.row.has_value(), lookup.fallback) << c.text;
        // Each try writes a searching line and a found or not-found line. "Население города" fails
        // whole, then matches by its first word: 2 tries, 4 lines.
        EXPECT_EQ(2 * c.tries, lookup.debugLines.size()) << c.text;
    }
    // Pins the exact wording and order of the four lines of that two-try lookup.
    const ClientTypeLookup second = LookUpClientType(names, QStringLiteral("Население города"));
    EXPECT_EQ((QStringList{QStringLiteral("Мы ищем в датасете тип клиента: Население города"),
                           QStringLiteral("Не нашли в датасете тип клиента: Население города"),
                           QStringLiteral("Мы ищем в датасете тип клиента: Население"),
                           QStringLiteral("Нашли в датасете тип клиента: Население")}),
              second.debugLines);
}

} // namespace
} // namespace workstation
