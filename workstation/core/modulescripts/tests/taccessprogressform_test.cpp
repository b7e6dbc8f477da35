/*
 * Drives the access progress window and the exchange between controls and variables through real
 * Qt widgets. runWindow builds an AccessProgressWait, hands it a TAccessProgressForm, queues the
 * test's action on the form and returns the result Run reports once the window ends, so each check
 * in the first test is one complete modal run. The second test builds a widget tree and copies
 * each control into a map-backed ModuleCommandPort. It then puts new values into the map, writes
 * them back into the controls and inspects the widgets.
 */
#include "workstation/core/modulescripts/widgets/controlvariables.h"
#include "workstation/core/modulescripts/widgets/taccessprogressform.h"

#include "workstation/core/ports/modulecommandport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace workstation;

namespace {

// Ends the wait through the window the way the operator would.
AccessResult runWindow(const std::function<void(TAccessProgressForm&)>& act)
{
    // The first test expects these constructor arguments to give the progress bar a maximum of
    // 300.
    AccessProgressWait wait(3, 551, 552, QString(), /*tickMs=*/1000);
    auto view = std::make_unique<TAccessProgressForm>(wait, QStringLiteral("Запрос"), nullptr);
    TAccessProgressForm* form = view.get();
    // Queued with zero delay, the action runs only after Run has entered its event loop with the
    // window up; with form as the context object, the call is dropped if the form is destroyed
    // first.
    QTimer::singleShot(0, form, [form, act] { act(*form); });
    // The view is moved into Run; the raw form pointer is used only inside the queued action,
    // which runs during Run.
    return wait.Run(std::move(view));
}

TEST(TAccessProgressForm, ButtonAndEscAbortTheCloseBoxCancels)
{
    // Pressing the Cancel button and pressing Escape both give Abort; only closing the window
    // gives Cancel.
    EXPECT_EQ(runWindow([](TAccessProgressForm& form) {
                  EXPECT_EQ(form.windowTitle(), QStringLiteral("Запрос"));
                  EXPECT_EQ(form.Bar()->maximum(), 300);
                  form.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
              }),
              AccessResult::Abort);
    EXPECT_EQ(runWindow([](TAccessProgressForm& form) {
                  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                  QCoreApplication::sendEvent(&form, &escape);
              }),
              AccessResult::Abort);
    EXPECT_EQ(runWindow([](TAccessProgressForm& form) { form.close(); }), AccessResult::Cancel);
}

// Keeps script variables in a map; Variable returns an empty string for a name that was never set.
struct MapVariables : ModuleCommandPort {
    std::map<QString, QString> values;
    QString Variable(const QString& name) const override
    {
        const auto found = values.find(name);
        return found == values.end() ? QString() : found->second;
    }
    void SetVariable(const QString& name, const QString& value) override { values[name] = value; }
};

// Differs from QLineEdit only in its class, which shows that a subclass of a handled control is
// neither read nor written.
class DerivedEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};

TEST(ControlVariables, TheFiveControlKindsExchangeTheirTextOthersAreLeftAlone)
{
    // Every control below is a child of owner, so all are deleted when owner goes out of scope.
    QWidget owner;
    auto* edit = new QLineEdit(QStringLiteral("123"), &owner);
    edit->setObjectName(QStringLiteral("Account"));
    auto* masked = new QLineEdit(&owner);
    masked->setObjectName(QStringLiteral("phone"));
    masked->setInputMask(QStringLiteral("9999"));
    masked->setText(QStringLiteral("4567"));
    auto* date = new QDateEdit(QDate(2026, 3, 5), &owner);
    date->setObjectName(QStringLiteral("End_Date"));
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    auto* combo = new QComboBox(&owner);
    combo->setObjectName(QStringLiteral("Client"));
    combo->addItems({QStringLiteral("Физ."), QStringLiteral("Орг.")});
    combo->setCurrentIndex(1);
    auto* box = new QCheckBox(&owner);
    box->setObjectName(QStringLiteral("Print"));
    auto* derived = new DerivedEdit(QStringLiteral("x"), &owner);
    derived->setObjectName(QStringLiteral("Derived"));

    MapVariables scripts;
    // The check box and the derived edit are passed in too, but neither produces a variable.
    for (QWidget* control : {static_cast<QWidget*>(edit), static_cast<QWidget*>(masked), static_cast<QWidget*>(date),
                             static_cast<QWidget*>(combo), static_cast<QWidget*>(box), static_cast<QWidget*>(derived)})
        ControlToVariable(control, scripts);
    // Keys are the object names in upper case. The masked edit gives its plain text, the date edit
    // gives text in its display format, and the combo box gives its current item's text.
    EXPECT_EQ(scripts.values,
              (std::map<QString, QString>{{QStringLiteral("ACCOUNT"), QStringLiteral("123")},
                                          {QStringLiteral("PHONE"), QStringLiteral("4567")},
                                          {QStringLiteral("END_DATE"), QStringLiteral("05.03.2026")},
                                          {QStringLiteral("CLIENT"), QStringLiteral("Орг.")}}));

    // The PHONE variable is absent here, so the masked edit is not written back.
    scripts.values = {{QStringLiteral("ACCOUNT"), QStringLiteral("9")},
                      {QStringLiteral("END_DATE"), QStringLiteral("01.02.2027")},
                      {QStringLiteral("CLIENT"), QStringLiteral("Физ.")},
                      {QStringLiteral("DERIVED"), QStringLiteral("y")}};
    for (QWidget* control :
         {static_cast<QWidget*>(edit), static_cast<QWidget*>(date), static_cast<QWidget*>(combo), static_cast<QWidget*>(derived)})
        VariableToControl(control, scripts);
    EXPECT_EQ(edit->text(), QStringLiteral("9"));
    EXPECT_EQ(date->date(), QDate(2027, 2, 1));
    // The combo box selects the item whose text matches the variable, so "Физ." moves it back to
    // index 0.
    EXPECT_EQ(combo->currentIndex(), 0);
    // The derived edit keeps "x" even though a DERIVED variable now exists.
    EXPECT_EQ(derived->text(), QStringLiteral("x"));
}

} // namespace
