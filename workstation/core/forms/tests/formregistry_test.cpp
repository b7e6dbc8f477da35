/*
 * Checks how the form registry keeps the shared font and its list of forms. A font set without
 * apply is kept only the first time, and an applied font reaches every form still registered.
 * Removed entries stay in place as blanks.
 */
#include "workstation/core/forms/formregistry.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// Records each font the registry hands it, so a test can count the calls and read their values.
struct FakeForm : FormRegistry::Member {
    std::vector<SharedFont> applied;
    void applySharedFont(const SharedFont& font) override { applied.push_back(font); }
};

TEST(FormRegistry, OnlyTheFirstFontWithoutApplyIsKeptAndNoFormIsTouched)
{
    FormRegistry registry;
    FakeForm form;
    registry.add(&form);
    registry.setFormsFont({QStringLiteral("Tahoma"), 8, 0x000000}, false);
    registry.setFormsFont({QStringLiteral("Arial"), 12, 0xFF0000}, false);
    EXPECT_TRUE(registry.fontIsSet());
    EXPECT_EQ(registry.font().name, QStringLiteral("Tahoma"));
    EXPECT_EQ(registry.font().size, 8);
    EXPECT_TRUE(form.applied.empty());
}

TEST(FormRegistry, AppliedFontReachesEveryOpenFormAndSkipsDestroyedOnes)
{
    FormRegistry registry;
    FakeForm first, destroyed, last;
    registry.add(&first);
    registry.add(&destroyed);
    registry.add(&last);
    registry.remove(&destroyed);

    // The first, unapplied font only fixes the registry's font; the applied one replaces it and is
    // the only one forms receive.
    registry.setFormsFont({QStringLiteral("Tahoma"), 8, 0}, false);
    registry.setFormsFont({QStringLiteral("Courier New"), 11, 0x0000FF}, true);

    ASSERT_EQ(first.applied.size(), 1u);
    EXPECT_EQ(first.applied[0].name, QStringLiteral("Courier New"));
    EXPECT_EQ(first.applied[0].size, 11);
    EXPECT_EQ(first.applied[0].color, 0x0000FFu);
    EXPECT_EQ(last.applied.size(), 1u);
    EXPECT_TRUE(destroyed.applied.empty());
    EXPECT_EQ(registry.font().name, QStringLiteral("Courier New"));
}

TEST(FormRegistry, GrowsOnlyAndNeverReusesABlankedEntry)
{
    FormRegistry registry;
    FakeForm a, b, c;
    registry.add(&a);
    registry.add(&b);
    registry.remove(&a);
    registry.add(&c);
    ASSERT_EQ(registry.size(), 3);
    // Removing a leaves a null slot at index 0, and c is appended after b instead of filling it.
    EXPECT_EQ(registry.at(0), nullptr);
    EXPECT_EQ(registry.at(1), &b);
    EXPECT_EQ(registry.at(2), &c);
}

} // namespace
