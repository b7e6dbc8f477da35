/*
 * Builds a chain of check boxes from a reference table's rows inside a group box, and converts
 * between that chain and an integer bit mask. CreateFlagCheckBoxes reads the table through the
 * given query and places one box per row below the group's title. It tags each box with its bit in
 * a dynamic property. ReadFlags and GetFlags walk the chain from its first box through Next() and
 * read each bit back through FlagBit. A chain must be created before either of them is called, and
 * the dataset passed in is closed and reopened on each creation.
 */
#include "workstation/config/paytypes/widgets/flagcheckboxes.h"

#include "workstation/core/db/dbquery.h"

#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QVariant>

namespace workstation {

namespace {

// Name of the dynamic property that carries each box's bit; FlagBit reads it back, so both sides
// must use this one name.
constexpr char kBitProperty[] = "flagBit";
constexpr int kBoxLeft = 10;
constexpr int kBoxWidth = 220;

} // namespace

// Asks the group's own style for its contents rectangle, so the top follows the style and font in
// use rather than a fixed title height.
int GroupContentTop(const QGroupBox& group)
{
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, &group).top();
}

namespace {

// Empty, space-only or non-numeric text gives 0, so a null or garbled column clears every bit
// instead of failing.
int intOrZero(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

TmyCheckBox* CreateFlagCheckBoxes(DbQuery& dataset, const QString& table, const QString& /*column*/, QGroupBox* group, int offset)
{
    dataset.close();
    dataset.setSql(QStringLiteral("select * from ") + table + QStringLiteral(" where id>0 order by id"));
    dataset.open();
    const int nameField = dataset.fieldIndex(QStringLiteral("name"));
    const int bitField = dataset.fieldIndex(QStringLiteral("significance"));
    TmyCheckBox* first = nullptr;
    TmyCheckBox* previous = nullptr;
    // Used only when the table has no significance field: the first row gets 1, the next 2, then
    // 4, doubling for each row.
    int fallbackBit = 1;
    const int top = GroupContentTop(*group) + offset;
    for (int row = 0; row < dataset.recordCount(); ++row) {
        dataset.setRecNo(row + 1);
        if (nameField < 0)
            continue;
        auto* box = new TmyCheckBox(group, previous);
        if (!first)
            first = box;
        previous = box;
        const int height = box->sizeHint().height();
        // Under the title, however tall the workplace's font makes it; the offset
        // leaves room for what the group shows above its boxes.
        box->setGeometry(kBoxLeft, top + row * height, kBoxWidth, height);
        box->setProperty(kBitProperty, bitField >= 0 ? intOrZero(dataset.value(bitField)) : fallbackBit);
        fallbackBit *= 2;
        box->setText(dataset.value(nameField));
        box->show();
        // Grows the group after each row so it fits every box plus one spare row height; e.g. with
        // top 20 and height 18, after the third row (row 2) the minimum is 20 + 4*18 = 92.
        group->setMinimumHeight(top + (row + 2) * height);
    }
    return first;
}

int FlagBit(const TmyCheckBox* box)
{
    return box ? box->property(kBitProperty).toInt() : 0;
}

void ReadFlags(const DbQuery& row, const QString& column, TmyCheckBox* first)
{
    if (!first || row.fieldIndex(column) < 0)
        return;
    const int mask = intOrZero(row.value(column));
    for (TmyCheckBox* box = first; box; box = box->Next())
        box->setChecked((FlagBit(box) & mask) != 0);
}

int GetFlags(TmyCheckBox* first)
{
    int mask = 0;
    for (TmyCheckBox* box = first; box; box = box->Next()) {
        if (box->isChecked())
            mask += FlagBit(box);
    }
    return mask;
}

} // namespace workstation
