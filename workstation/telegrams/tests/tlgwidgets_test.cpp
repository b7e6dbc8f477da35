/*
 * Drives two telegram dialogs and the telegram print routine without a user. answerWith queues the
 * dialog's answer on a zero timer, so the answer runs only once the modal call has started its
 * event loop, after an optional step that types into the form. Edit and Ask must therefore follow
 * answerWith. PrintTlg writes to files in a temporary folder, and ScriptedUi keeps each message it
 * would have shown as a line.
 */
#include "workstation/telegrams/widgets/theadlineeditform.h"
#include "workstation/telegrams/widgets/tlgprinter.h"
#include "workstation/telegrams/widgets/tsenddateform.h"

#include "testsupport/files.h"
#include "testsupport/manualclock.h"
#include "testsupport/scriptedui.h"

#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

void answerWith(QDialog& dialog, bool ok, std::function<void()> before = {})
{
    // The dialog is the timer's context object, so Qt drops the call if the dialog is destroyed
    // before the loop runs it.
    QTimer::singleShot(0, &dialog, [&dialog, ok, before] {
        if (before)
            before();
        ok ? dialog.accept() : dialog.reject();
    });
}

TEST(THeadlineEditForm, StencilsChangeOnlyInAdminModeAndChoicesAreClamped)
{
    THeadlineEditForm form;
    auto* stencil = form.findChild<QLineEdit*>("HedlinePrefixStencil");
    ASSERT_NE(nullptr, stencil);

    HeadlineEditValues v{"A", "B", 7, 1};
    answerWith(form, true, [stencil] { stencil->setText("typed"); });
    // Outside admin mode the stencil stays read-only and the typed text is discarded. The
    // out-of-range input mode 7 comes back as 0, and first element 1 is kept.
    ASSERT_TRUE(form.Edit(v, false));
    EXPECT_TRUE(stencil->isReadOnly());
    EXPECT_EQ("A", v.stencil);
    EXPECT_EQ(0, v.inputMode);
    EXPECT_EQ(1, v.firstElement);

    answerWith(form, true, [stencil] { stencil->setText("typed"); });
    // In admin mode the typed stencil is taken into the values.
    ASSERT_TRUE(form.Edit(v, true));
    EXPECT_EQ("typed", v.stencil);

    v.inputMode = 1;
    answerWith(form, false);
    // A rejected dialog returns false and leaves the values as they were, input mode 1 included.
    EXPECT_FALSE(form.Edit(v, true));
    EXPECT_EQ(1, v.inputMode);
}

TEST(TSendDateForm, TodayAsDayAndMonthOrNothing)
{
    // A fixed clock makes the offered day and month known in advance.
    testsupport::ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
    TSendDateForm form(clock);
    QString date;
    answerWith(form, true);
    ASSERT_TRUE(form.Ask(date));
    EXPECT_EQ("05.03", date);
    // Declining the dialog clears the date rather than keeping the previous answer.
    answerWith(form, false);
    EXPECT_FALSE(form.Ask(date));
    EXPECT_EQ("", date);
}

TEST(PrintTlg, NothingToPrintAPortThatFailsAndAPrinterError)
{
    testsupport::ScriptedUi ui;
    testsupport::TempFolder folder;
    TlgPrintSettings raw;
    // The file: prefix lets the raw port be an ordinary file in the temporary folder.
    raw.raw = QStringLiteral("file:") + folder.filePath(QStringLiteral("port.bin"));
    // An empty text prints nothing and says nothing.
    EXPECT_FALSE(PrintTlg(ui, QString(), raw));
    EXPECT_FALSE(folder.exists(QStringLiteral("port.bin")));
    EXPECT_TRUE(PrintTlg(ui, QStringLiteral("ТЕКСТ"), raw));
    // Raw output starts with a fixed escape prefix before the text, and a successful print shows
    // no message.
    EXPECT_TRUE(folder.read(QStringLiteral("port.bin")).startsWith(QByteArray::fromHex("1b401b78001b101b47")));
    EXPECT_TRUE(ui.lines.isEmpty());

    raw.raw = folder.filePath(QStringLiteral("port.bin")); // a plain file is no printer device
    EXPECT_FALSE(PrintTlg(ui, QStringLiteral("ТЕКСТ"), raw));

    TlgPrintSettings page;
    page.printerType = 1;
    // The PDF cannot be created in a folder that does not exist, so printing fails.
    page.pdfFile = folder.filePath(QStringLiteral("missing/tlg.pdf"));
    EXPECT_FALSE(PrintTlg(ui, QStringLiteral("ТЕКСТ"), page));
    page.pdfFile = folder.filePath(QStringLiteral("tlg.pdf"));
    EXPECT_TRUE(PrintTlg(ui, QStringLiteral("ТЕКСТ<>ВТОРАЯ"), page));
    EXPECT_TRUE(folder.read(QStringLiteral("tlg.pdf")).startsWith("%PDF"));
    // Exactly two errors are shown: one for the plain-file port and one for the missing PDF
    // folder. The successful prints add none.
    ASSERT_EQ(2, ui.lines.size());
    EXPECT_EQ(QStringLiteral("error\tОшибка!\tНеудачная попытка печати телеграммы\\n\\n") + raw.raw
                  + QStringLiteral(": not a printer device"),
              ui.lines[0]);
    EXPECT_TRUE(ui.lines[1].startsWith(QStringLiteral("error\tОшибка!\tОшибка печати на принтере: ")))
        << ui.lines[1].toStdString();
}

} // namespace
