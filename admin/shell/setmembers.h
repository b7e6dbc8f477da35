#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace quarim {

// The three states of a check box bound to a SET column.
enum class TSetBoxState { Unchecked, Checked, Grayed };

// The state a box for the members in valueChecked (comma text) shows for a field
// value: grayed for NULL, checked when the value holds every one of them as a
// whole member (case ignored), otherwise unchecked.
TSetBoxState SetMemberState(bool isNull, const QString& fieldText, const QString& valueChecked);

// The value a box in that state writes over fieldText: checked adds the members of
// valueChecked, unchecked removes those of valueUnchecked, grayed writes NULL (an
// invalid QVariant). Members come out sorted without case and without duplicates.
// Nothing (nullopt) when an unchecked box has no members to remove.
std::optional<QVariant> SetMemberWrite(TSetBoxState state, const QString& fieldText, const QString& valueChecked,
                                       const QString& valueUnchecked);

} // namespace quarim
