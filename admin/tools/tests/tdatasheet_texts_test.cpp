// What a file or the clipboard holds comes into a table whole or not at all: a
// row of one blank value (NULL or '') in any position of a one-, two- or
// many-column table, text columns in code pages and UTF-16, and import files in
// the encoding the user chose, refused with the line and byte offset when they
// are no text of it.
#include "admin/tools/tests/tablesheet.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmblob.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "platform/textencoding.h"
#include "testsupport/files.h"
#include "testsupport/qtprinters.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace quarim;
using namespace mysqlaccess;
using platform::TextEncoding;

namespace {

// The import dialog's choice of a type (1 CSV, 2 tab text) in an encoding.
int importChoice(int type, TextEncoding encoding)
{
    const auto& all = platform::kTextEncodings;
    return (type - 1) * int(all.size()) + int(std::find(all.begin(), all.end(), encoding) - all.begin()) + 1;
}

class DataSheetTextsTest : public mysqlaccess::test::ServerTest {
protected:
    QStringList rows(const QString& sql) { return quarim::test::QueryRows(m_server, sql); }
    QString value(const QString& sql) { return rows(sql).value(0).section(u'|', -1); }
    // A table's rows by the bytes of their values, NULL apart from '', in one order.
    QStringList bytesOf(const QString& table, const QStringList& columns)
    {
        QStringList hexes;
        for (const QString& c : columns)
            hexes << QStringLiteral("ifnull(concat('x', hex(%1)), 'NULL')").arg(c);
        return rows(QStringLiteral("select concat_ws('|', %1) v from %2 order by v").arg(hexes.join(u','), table));
    }
    QString lastLine(const testsupport::ScriptedUi& ui) { return ui.lines.value(ui.lines.size() - 1); }
    // The boxes shown, the file dialogs left out.
    QStringList boxes(const testsupport::ScriptedUi& ui)
    {
        return ui.lines.filter(QRegularExpression(QStringLiteral("^(?!open-file|save-file)")));
    }
};

} // namespace

TEST_F(DataSheetTextsTest, BlankValuesInEveryPositionComeBackByEveryWay)
{
    const struct {
        const char* columns;
        const char* rows;
    } tables[] = {
        {"c varchar(20) null", "('a'), (null), (''), ('b'), (null), (''), ('')"},
        {"a varchar(20) null, b text null",
         "(null, null), (null, ''), ('', null), ('', ''), ('x', null), (null, 'y'), ('', 'y'), ('x', '')"},
        {"a varchar(20) null, w text character set cp1251 null, s text character set utf16 null, n int null",
         "(null, '', 'Привет, мир €', 1), ('', null, '', null), ('Ёж', 'Привет, мир €', null, 0), "
         "(null, null, 'мир 😀', null), ('', '', '', 2), (null, null, null, null)"},
    };
    enum class Way { Csv, Tab, Clipboard };
    testsupport::ScriptedUi ui;
    testsupport::TempFolder folder;
    for (const auto& table : tables) {
        for (const Way way : {Way::Csv, Way::Tab, Way::Clipboard}) {
            SCOPED_TRACE(QStringLiteral("%1 by way %2").arg(QLatin1String(table.columns)).arg(int(way)).toStdString());
            exec(QStringLiteral("drop table if exists src, dst"));
            exec(QStringLiteral("create table src (%1) engine=InnoDB default charset=utf8mb4")
                     .arg(QString::fromUtf8(table.columns)));
            exec(QStringLiteral("insert into src values %1").arg(QString::fromUtf8(table.rows)));
            exec(QStringLiteral("create table dst like src"));
            const QStringList columns
                = rows(QStringLiteral("select column_name from information_schema.columns where table_schema = database() "
                                      "and table_name = 'src' order by ordinal_position"));
            const QString file = folder.filePath(QStringLiteral("rows.txt"));
            const int type = way == Way::Tab ? 2 : 1;
            {
                quarim::test::TableSheet from(ui, m_server, QStringLiteral("src"));
                if (way == Way::Clipboard) {
                    from.keys(Qt::Key_C, Qt::ShiftModifier | Qt::ControlModifier);
                } else {
                    ui.files.push_back({file, type});
                    from.keys(Qt::Key_O, Qt::ControlModifier);
                }
            }
            ui.lines.clear();
            quarim::test::TableSheet into(ui, m_server, QStringLiteral("dst"));
            ui.buttons.push_back(platform::MsgYes);
            if (way == Way::Clipboard) {
                into.keys(Qt::Key_V, Qt::ShiftModifier | Qt::ControlModifier);
            } else {
                ui.files.push_back({file, importChoice(type, TextEncoding::Utf8)});
                into.keys(Qt::Key_I, Qt::ControlModifier);
            }
            const QString count = value(QStringLiteral("select count(*) from src"));
            EXPECT_EQ(bytesOf(QStringLiteral("dst"), columns), bytesOf(QStringLiteral("src"), columns));
            EXPECT_EQ(value(QStringLiteral("checksum table dst")), value(QStringLiteral("checksum table src")));
            EXPECT_EQ(lastLine(ui),
                      QStringLiteral("information\tInformation\tRows added: %1, replaced: 0, skipped: 0, refused: 0.").arg(count)
                          + (way == Way::Clipboard ? QString() : QStringLiteral("\\nThe file was read as UTF-8.")))
                << qPrintable(ui.lines.join(u'\n'));
        }
    }
}

// A file is read only as the encoding chosen with its type, or as its byte order
// mark declares: the server gets the characters the file holds, into a utf8mb4 and
// a cp1251 column alike. Bytes that are no text of it leave the table untouched
// and the box names the byte, its line and offset.
TEST_F(DataSheetTextsTest, AnImportFileIsReadOnlyAsTheEncodingChosen)
{
    exec(QStringLiteral("create table t (id int not null primary key, u text, w text character set cp1251) "
                        "engine=InnoDB default charset=utf8mb4"));
    const QString greeting = QStringLiteral("Привет, мир");
    const QString csv = QStringLiteral("\"id\",\"u\",\"w\"\r\n\"1\",\"%1\",\"%1\"\r\n").arg(greeting);
    const QString tab = QStringLiteral("id\tu\tw\r\n1\t%1\t%1\r\n").arg(greeting);
    const auto bytes
        = [](const QString& text, TextEncoding encoding, bool bom) { return platform::encodeText(text, encoding, bom).bytes; };
    const struct {
        const char* name;
        QByteArray file;
        int choice;
        const char* readAs; // nullptr: refused
        const char* fault;
    } cases[] = {
        {"UTF-8", bytes(csv, TextEncoding::Utf8, false), importChoice(1, TextEncoding::Utf8), "UTF-8", nullptr},
        {"1251", bytes(csv, TextEncoding::Cp1251, false), importChoice(1, TextEncoding::Cp1251), "Windows-1251", nullptr},
        {"KOI8-R tab", bytes(tab, TextEncoding::Koi8r, false), importChoice(2, TextEncoding::Koi8r), "KOI8-R", nullptr},
        {"866", bytes(csv, TextEncoding::Cp866, false), importChoice(1, TextEncoding::Cp866), "CP866", nullptr},
        {"UTF-16 marked, UTF-8 chosen", bytes(csv, TextEncoding::Utf16LE, true), importChoice(1, TextEncoding::Utf8), "UTF-16LE",
         nullptr},
        {"UTF-16BE unmarked", bytes(tab, TextEncoding::Utf16BE, false), importChoice(2, TextEncoding::Utf16BE), "UTF-16BE",
         nullptr},
        {"1251 as UTF-8", bytes(csv, TextEncoding::Cp1251, false), importChoice(1, TextEncoding::Utf8), nullptr,
         "byte 0xCF at line 2, byte offset 19 is no UTF-8 text"},
        {"KOI8-R as UTF-8", bytes(tab, TextEncoding::Koi8r, false), importChoice(2, TextEncoding::Utf8), nullptr,
         "byte 0xF0 at line 2, byte offset 10 is no UTF-8 text"},
        {"1251 with its empty byte", bytes(csv, TextEncoding::Cp1251, false).replace("\xEC", "\x98"),
         importChoice(1, TextEncoding::Cp1251), nullptr, "byte 0x98 at line 2, byte offset 27 is no Windows-1251 text"},
    };
    testsupport::ScriptedUi ui;
    testsupport::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from t"));
        quarim::test::TableSheet into(ui, m_server, QStringLiteral("t"));
        ASSERT_TRUE(folder.write(QStringLiteral("in.txt"), c.file));
        const QString file = folder.filePath(QStringLiteral("in.txt"));
        ui.lines.clear();
        ui.buttons.push_back(platform::MsgYes);
        ui.files.push_back({file, c.choice});
        into.keys(Qt::Key_I, Qt::ControlModifier);
        if (!c.readAs) {
            EXPECT_EQ(
                boxes(ui),
                QStringList{
                    QStringLiteral("error\tError\tNothing is imported from \"%1\": %2.").arg(file, QLatin1String(c.fault))});
            EXPECT_EQ(value(QStringLiteral("select count(*) from t")), QStringLiteral("0"));
            ui.buttons.clear();
            continue;
        }
        EXPECT_EQ(rows(QStringLiteral("select id, hex(u), hex(w) from t")),
                  QStringList{QStringLiteral("1|%1|%2").arg(
                      QString::fromLatin1(greeting.toUtf8().toHex().toUpper()),
                      QString::fromLatin1(bytes(greeting, TextEncoding::Cp1251, false).toHex().toUpper()))});
        EXPECT_EQ(lastLine(ui),
                  QStringLiteral("information\tInformation\tRows added: 1, replaced: 0, skipped: 0, refused: 0.\\nThe file "
                                 "was read as %1.")
                      .arg(QLatin1String(c.readAs)));
    }
    // The dialog offers every type in every encoding, UTF-8 first and preselected.
    ASSERT_FALSE(ui.fileRequests.empty());
    const platform::FileDialogRequest& asked = ui.fileRequests.back();
    EXPECT_EQ(asked.filterIndex, 1);
    EXPECT_TRUE(asked.filter.startsWith(QStringLiteral("CSV files, UTF-8 (*.csv)|*.CSV|CSV files, Windows-1251 (*.csv)|*.CSV|")))
        << qPrintable(asked.filter);
    EXPECT_EQ(asked.filter.count(u'|') + 1, 2 * 2 * int(platform::kTextEncodings.size()));
}

// The BLOB window's Load From File into a TEXT column takes the file's text: UTF-8
// as it is, other bytes as the encoding the user names, stored in the column's own
// set; bytes that are no text of it leave the field as it was. A BLOB column takes
// the bytes as they are, asking nothing.
TEST_F(DataSheetTextsTest, AFileLoadedIntoATextColumnIsReadAsItsEncoding)
{
    exec(QStringLiteral("create table b (id int not null primary key, tx text, w text character set cp1251, bl blob) "
                        "engine=InnoDB default charset=utf8mb4"));
    exec(QStringLiteral("insert into b (id) values (1)"));
    const QString greeting = QStringLiteral("Привет, мир");
    const QByteArray cp1251 = platform::encodeText(greeting, TextEncoding::Cp1251, false).bytes;
    testsupport::ScriptedUi ui;
    testsupport::TempFolder folder;
    const struct {
        const char* column;
        QByteArray file;
        const char* answer;   // the encoding named when asked; nullptr: not asked
        const char* expected; // hex() of the stored value, nullptr: NULL
    } cases[] = {
        {"tx", greeting.toUtf8(), nullptr, "D09FD180D0B8D0B2D0B5D1822C20D0BCD0B8D180"},
        {"tx", cp1251, "Windows-1251", "D09FD180D0B8D0B2D0B5D1822C20D0BCD0B8D180"},
        {"w", platform::encodeText(greeting, TextEncoding::Koi8r, false).bytes, "KOI8-R", "CFF0E8E2E5F22C20ECE8F0"},
        {"w", QByteArray(cp1251).replace("\xEC", "\x98"), "Windows-1251", nullptr},
        {"bl", cp1251, nullptr, "CFF0E8E2E5F22C20ECE8F0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        exec(QStringLiteral("update b set tx = null, w = null, bl = null"));
        quarim::test::TableSheet table(ui, m_server, QStringLiteral("b"));
        ASSERT_TRUE(folder.write(QStringLiteral("f.txt"), c.file));
        table.sheet.SetCurrentField(QLatin1String(c.column));
        table.sheet.EditCell();
        TfrmBlob* window = table.sheet.FindBlobWindow(QLatin1String(c.column));
        ASSERT_NE(window, nullptr);
        ui.lines.clear();
        ui.files.push_back(folder.filePath(QStringLiteral("f.txt")));
        if (c.answer)
            ui.inputs.push_back(QString::fromLatin1(c.answer));
        ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("acLoadFromFile")));
        if (table.ds.State() != mysqlaccess::dsBrowse)
            table.ds.Post();
        EXPECT_EQ(boxes(ui).size(), (c.answer ? 1 : 0) + (c.expected ? 0 : 1)) << qPrintable(ui.lines.join(u'\n'));
        if (!c.expected) {
            EXPECT_TRUE(boxes(ui).value(1).contains(QStringLiteral("byte 0x98 at line 1, byte offset 8 is no Windows-1251 text")))
                << qPrintable(ui.lines.join(u'\n'));
        }
        EXPECT_EQ(value(QStringLiteral("select hex(%1) from b").arg(QLatin1String(c.column))),
                  c.expected ? QString::fromLatin1(c.expected) : QStringLiteral("NULL"));
        for (TfrmBlob* blob : table.sheet.BlobWindows())
            delete blob;
    }
}
