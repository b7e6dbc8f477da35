#pragma once

class QWidget;

namespace workstation {

class DbQuery;

// The plain input controls of a window are matched by their exact class, so a
// subclass (a chained check box, a special edit) is left to its own code:
// QLineEdit (edit), QDoubleSpinBox (currency edit), QCheckBox, QComboBox.

// Empties the owner's plain controls: edits lose their text, currency edits go to
// 0, check boxes are unchecked and combos lose their selection.
void ClearControls(QWidget* owner);

// Puts the dataset's current row into the owner's plain controls whose object name
// is a field name: "cost" shows kopecks as roubles, "skidka" a whole number, other
// edits the text; currency edits and check boxes the number; a combo selects item
// value - 1 (none for 0 or no number).
void FillControlsFromDataSet(QWidget* owner, const DbQuery& dataset);

} // namespace workstation
