/*
 * Clears or fills a window's child controls, matching each control by its exact class. When
 * filling, a control whose object name is a field of the query takes that field's text, converted
 * to suit the control.
 */
#include "workstation/core/forms/widgets/controlfill.h"

#include "workstation/core/db/dbquery.h"
#include "workstation/core/money/moneytext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>

#include <typeinfo>

namespace workstation {

namespace {

// Subclasses of these controls are left alone by both functions.
template<typename Control>
Control* exactly(QWidget* control)
{
    // The dynamic type, not the meta-object: a subclass without Q_OBJECT shares its base's.
    return control && typeid(*control) == typeid(Control) ? static_cast<Control*>(control) : nullptr;
}

// Parses trimmed text as an int; for example " 12 " gives 12, while "1.5" or empty text gives the
// fallback.
int intOr(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// True for "true" in any letter case or for any nonzero integer; anything else, including empty
// text, gives false.
bool boolOf(const QString& text)
{
    const QString value = text.trimmed();
    if (value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const long long number = value.toLongLong(&ok);
    return ok && number != 0;
}

} // namespace

void ClearControls(QWidget* owner)
{
    if (!owner)
        return;
    for (QWidget* control : owner->findChildren<QWidget*>()) {
        if (auto* edit = exactly<QLineEdit>(control))
            edit->clear();
        else if (auto* currency = exactly<QDoubleSpinBox>(control))
            currency->setValue(0);
        else if (auto* box = exactly<QCheckBox>(control))
            box->setChecked(false);
        else if (auto* combo = exactly<QComboBox>(control))
            combo->setCurrentIndex(-1);
    }
}

void FillControlsFromDataSet(QWidget* owner, const DbQuery& dataset)
{
    if (!owner)
        return;
    for (QWidget* control : owner->findChildren<QWidget*>()) {
        const QString name = control->objectName();
        if (name.isEmpty() || dataset.fieldIndex(name) < 0)
            continue;
        const QString value = dataset.value(name);
        if (auto* edit = exactly<QLineEdit>(control)) {
            // cost is formatted through formatRoubles and skidka is shown as a plain integer; text
            // that does not parse gives 0 for both.
            if (name == QLatin1String("cost"))
                edit->setText(formatRoubles(intOr(value, 0)));
            else if (name == QLatin1String("skidka"))
                edit->setText(QString::number(intOr(value, 0)));
            else
                edit->setText(value);
        } else if (auto* currency = exactly<QDoubleSpinBox>(control)) {
            // Takes only whole numbers; fractional text does not parse and gives 0.
            currency->setValue(intOr(value, 0));
        } else if (auto* box = exactly<QCheckBox>(control)) {
            box->setChecked(boolOf(value));
        } else if (auto* combo = exactly<QComboBox>(control)) {
            // The field is read as a position counted from 1, so a value of 3 selects index 2.
            combo->setCurrentIndex(intOr(value, -1) - 1);
        }
    }
}

} // namespace workstation
