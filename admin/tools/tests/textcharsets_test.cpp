// A text written through every path of the table window (a typed cell, a pasted
// block, a CSV import, the BLOB window's Text tab and a file loaded into it) reaches
// a column of every character set the server offers as that text in the column's
// own set: hex() of the stored value is the text converted by the server.
#include "admin/tools/tests/tablesheet.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmblob.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/testaccess.h"
#include "testsupport/typing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableView>

using namespace quarim;
using namespace mysqlaccess;

namespace {

// Each path writes its own row.
enum Row { kTyped = 1, kPasted = 2, kImported = 3, kBlobText = 4, kBlobFile = 5 };

const char* const kTextColumns[] = {"tt", "tx", "mt", "lt"};
const char* const kAllColumns[] = {"ch", "vc", "tt", "tx", "mt", "lt", "en", "st"};

// Texts a character set may hold, the first one it holds is written to it: letters
// outside ASCII wherever the set has some.
const char* const kCandidates[] = {"Привет", "Grüße", "Ελλάδα", "日本語", "שלום", "Łódź", "plain"};

class TextCharsetsTest : public mysqlaccess::test::ServerTest {
protected:
    QString value(const QString& sql) { return quarim::test::QueryRows(m_server, sql).value(0); }
    // The candidate the set holds: converted into it and back it is the same text.
    QString textFor(const QString& charset)
    {
        for (const char* candidate : kCandidates) {
            const QString hex = QString::fromLatin1(QByteArray(candidate).toHex());
            const QString same
                = value(QStringLiteral("select convert(convert(_utf8mb4 x'%1' using %2) using utf8mb4) = _utf8mb4 x'%1' "
                                       "collate utf8mb4_bin")
                            .arg(hex, charset));
            if (same == QLatin1String("1"))
                return QString::fromUtf8(candidate);
        }
        return {};
    }
    QString expectedHex(const QString& text, const QString& charset)
    {
        return value(QStringLiteral("select hex(convert(_utf8mb4 x'%1' using %2))")
                         .arg(QString::fromLatin1(text.toUtf8().toHex()), charset));
    }
    int column(quarim::test::TableSheet& table, const char* name) const
    {
        for (int c = 0; c < table.sheet.Grid()->model()->columnCount(); ++c)
            if (table.sheet.TableModel()->headerData(c, Qt::Horizontal).toString() == QLatin1String(name))
                return c;
        return -1;
    }
    int rowOf(quarim::test::TableSheet& table, int id) const
    {
        for (int r = 0; r < table.sheet.Grid()->model()->rowCount(); ++r)
            if (table.sheet.Grid()->model()->index(r, 0).data().toString() == QString::number(id))
                return r;
        return -1;
    }

    testsupport::ScriptedUi m_ui;
    testsupport::TempFolder m_folder;
};

} // namespace

TEST_F(TextCharsetsTest, EveryPathStoresTheTextInTheColumnsCharacterSet)
{
    QStringList charsets;
    {
        TMySQLDataset sets;
        sets.SetServer(&m_server);
        sets.SetSQL(QStringLiteral("show character set"));
        sets.Open();
        for (; !sets.Eof(); sets.Next())
            if (sets.Fields(0)->AsString() != QLatin1String("binary"))
                charsets << sets.Fields(0)->AsString();
    }
    ASSERT_GT(charsets.size(), 30);
    QStringList wrong;
    int nonAscii = 0;
    for (const QString& charset : std::as_const(charsets)) {
        const QString text = textFor(charset);
        ASSERT_FALSE(text.isEmpty()) << qPrintable(charset);
        nonAscii += text != QLatin1String("plain");
        const QString member = QString(text).replace(u'\'', QStringLiteral("''"));
        exec(QStringLiteral("drop table if exists k"));
        exec(QStringLiteral("create table k (id int not null primary key, ch char(12), vc varchar(12), tt tinytext, "
                            "tx text, mt mediumtext, lt longtext, en enum('-', '%1'), st set('-', '%1')) "
                            "default charset = %2")
                 .arg(member, charset));
        exec(QStringLiteral("insert into k (id) values (%1), (%2), (%3)").arg(kTyped).arg(kBlobText).arg(kBlobFile));
        QStringList names;
        for (const char* name : kAllColumns)
            names << QLatin1String(name);
        {
            quarim::test::TableSheet table(m_ui, m_server, QStringLiteral("k"));
            // Typed into the cells of one row, written as the row is left.
            QAbstractItemModel* model = table.sheet.Grid()->model();
            const int row = rowOf(table, kTyped);
            for (const char* name : kAllColumns)
                EXPECT_TRUE(model->setData(model->index(row, column(table, name)), text, Qt::EditRole)) << name;
            EXPECT_TRUE(table.sheet.TableModel()->LeaveRecord());

            // Pasted as a block, and imported from a CSV file, each appending its row.
            table.keys(Qt::Key_Y, Qt::ControlModifier);
            QApplication::clipboard()->setText(QStringLiteral("id\t%1\r\n%2\t%3\r\n")
                                                   .arg(names.join(u'\t'))
                                                   .arg(kPasted)
                                                   .arg(QStringList(names.size(), text).join(u'\t')));
            m_ui.buttons.push_back(platform::MsgYes);
            table.keys(Qt::Key_V, Qt::ShiftModifier | Qt::ControlModifier);
            const QString csv = m_folder.filePath(QStringLiteral("k.csv"));
            ASSERT_TRUE(m_folder.write(QStringLiteral("k.csv"),
                                       (QStringLiteral("\"id\",\"%1\"\r\n\"%2\",\"%3\"\r\n")
                                            .arg(names.join(QStringLiteral("\",\"")))
                                            .arg(kImported)
                                            .arg(QStringList(names.size(), text).join(QStringLiteral("\",\""))))
                                           .toUtf8()));
            table.keys(Qt::Key_Y, Qt::ControlModifier);
            m_ui.buttons.push_back(platform::MsgYes);
            m_ui.files.push_back({csv, 1});
            table.keys(Qt::Key_I, Qt::ControlModifier);

            // The BLOB window's Text tab, and a file loaded into it (the way Update
            // From takes an external tool's copy), for the TEXT kinds.
            ASSERT_TRUE(m_folder.write(QStringLiteral("text.txt"), text.toUtf8()));
            for (const int id : {kBlobText, kBlobFile}) {
                for (const char* name : kTextColumns) {
                    table.ds.Locate(QStringLiteral("id"), id, 0);
                    table.sheet.SetCurrentField(QLatin1String(name));
                    table.sheet.EditCell();
                    TfrmBlob* window = table.sheet.FindBlobWindow(QLatin1String(name));
                    ASSERT_NE(window, nullptr);
                    if (id == kBlobText) {
                        window->Pages()->setCurrentIndex(TfrmBlob::pgText);
                        window->Memo()->setPlainText(text);
                        window->Memo()->document()->setModified(true);
                        ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("acSaveToDBField")));
                        // The General page shows the text, not its bytes one by one.
                        window->Pages()->setCurrentIndex(TfrmBlob::pgGeneral);
                        EXPECT_EQ(window->findChild<QPlainTextEdit*>(QStringLiteral("Viewer"))->toPlainText(), text)
                            << qPrintable(charset);
                    } else {
                        m_ui.files.push_back(m_folder.filePath(QStringLiteral("text.txt")));
                        ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("acLoadFromFile")));
                    }
                    table.ds.Post();
                }
            }
            for (TfrmBlob* window : table.sheet.BlobWindows())
                delete window;
        }
        const QString expected = expectedHex(text, charset);
        for (const int id : {kTyped, kPasted, kImported, kBlobText, kBlobFile}) {
            const bool blobWindow = id == kBlobText || id == kBlobFile;
            QStringList columns;
            for (const char* name : blobWindow ? std::vector<const char*>(std::begin(kTextColumns), std::end(kTextColumns))
                                               : std::vector<const char*>(std::begin(kAllColumns), std::end(kAllColumns)))
                columns << QStringLiteral("hex(%1)").arg(QLatin1String(name));
            const QStringList stored
                = value(QStringLiteral("select %1 from k where id = %2").arg(columns.join(u','), QString::number(id)))
                      .split(u'|');
            for (qsizetype i = 0; i < columns.size(); ++i)
                if (stored.value(i) != expected)
                    wrong << QStringLiteral("%1 row %2 %3: %4, not %5")
                                 .arg(charset, QString::number(id), columns[i], stored.value(i), expected);
        }
    }
    EXPECT_GT(nonAscii, 25);
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(u'\n')) << "\n" << qPrintable(m_ui.lines.join(u'\n'));
}

// A text of a _bin collation (whose columns the server marks BINARY, as it does every
// _bin one) is a text on every path: shown as itself, written back as itself by a
// key-only edit and by the BLOB window's Save with nothing typed, and carried as text
// through a CSV export and import. Each table ends byte for byte as the reference.
TEST_F(TextCharsetsTest, BinCollatedTextsStayTextsOnEveryPath)
{
    const QString values = QStringLiteral("'café', 'a😀b crème', '{\"k\": \"😀 é\"}'");
    exec(QStringLiteral("create table b (id int not null primary key, lt text character set latin1 collate latin1_bin, "
                        "ut text character set utf8mb4 collate utf8mb4_bin, j json) default charset = utf8mb4"));
    exec(QStringLiteral("insert into b values (1, %1), (2, %1)").arg(values));
    exec(QStringLiteral("create table r like b"));
    exec(QStringLiteral("create table c like b"));
    exec(QStringLiteral("insert into r values (11, %1), (2, %1)").arg(values));
    const auto checksum
        = [&](const QString& table) { return value(QStringLiteral("checksum table ") + table).section(u'|', -1); };
    const QString csv = m_folder.filePath(QStringLiteral("b.csv"));
    {
        quarim::test::TableSheet table(m_ui, m_server, QStringLiteral("b"));
        QAbstractItemModel* model = table.sheet.Grid()->model();
        const struct {
            const char* name;
            QString shown;
        } cells[]
            = {{"lt", QStringLiteral("café")}, {"ut", QStringLiteral("a😀b crème")}, {"j", QStringLiteral("{\"k\": \"😀 é\"}")}};
        for (const auto& cell : cells)
            EXPECT_EQ(model->index(rowOf(table, 1), column(table, cell.name)).data().toString(), cell.shown) << cell.name;

        // The key alone changed: the row is written back whole.
        EXPECT_TRUE(model->setData(model->index(rowOf(table, 1), column(table, "id")), QStringLiteral("11"), Qt::EditRole));
        EXPECT_TRUE(table.sheet.TableModel()->LeaveRecord());

        for (const char* name : {"lt", "ut", "j"}) {
            table.ds.Locate(QStringLiteral("id"), 2, 0);
            table.sheet.SetCurrentField(QLatin1String(name));
            table.sheet.EditCell();
            TfrmBlob* window = table.sheet.FindBlobWindow(QLatin1String(name));
            ASSERT_NE(window, nullptr) << name;
            ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("acSaveToDBField")));
            table.ds.Post();
        }
        for (TfrmBlob* window : table.sheet.BlobWindows())
            delete window;
        m_ui.files.push_back({csv, 1});
        table.keys(Qt::Key_O, Qt::ControlModifier);
    }
    EXPECT_EQ(value(QStringLiteral("select group_concat(hex(lt), hex(ut), hex(j) order by id) from b")),
              value(QStringLiteral("select group_concat(hex(lt), hex(ut), hex(j) order by id) from r")));
    EXPECT_EQ(checksum(QStringLiteral("b")), checksum(QStringLiteral("r")));

    quarim::test::TableSheet copy(m_ui, m_server, QStringLiteral("c"));
    m_ui.buttons.push_back(platform::MsgYes);
    m_ui.files.push_back({csv, 1});
    copy.keys(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(value(QStringLiteral("select group_concat(hex(lt), hex(ut), hex(j) order by id) from c")),
              value(QStringLiteral("select group_concat(hex(lt), hex(ut), hex(j) order by id) from r")))
        << qPrintable(m_ui.lines.join(u'\n'));
    EXPECT_EQ(checksum(QStringLiteral("c")), checksum(QStringLiteral("r")));
}

// Over a latin1 connection a TEXT holding 'Привет' shows as '??????': the BLOB
// window's Save with nothing typed leaves it stored as it is, and its Save To File
// refuses to write those '?' as the text, while a text whose '?' is its own goes.
TEST_F(TextCharsetsTest, ABlobWindowOverALossyConnectionHandsOutOnlyWholeText)
{
    exec(QStringLiteral("create table l (id int not null primary key, w text) default charset = utf8mb4"));
    exec(QStringLiteral("insert into l values (1, 'Привет'), (2, 'why?')"));
    testsupport::TestAccess access{m_ui};
    TMySQLServer latin1{access};
    mysqlaccess::test::configure(latin1, db());
    latin1.SetDatabaseName(databaseName());
    latin1.SetCharacterSet(QStringLiteral("latin1"));
    latin1.Open();
    const QString before = value(QStringLiteral("select group_concat(hex(w) order by id) from l"));
    {
        quarim::test::TableSheet table(m_ui, latin1, QStringLiteral("l"));
        for (const int id : {1, 2}) {
            table.ds.Locate(QStringLiteral("id"), id, 0);
            table.sheet.SetCurrentField(QStringLiteral("w"));
            table.sheet.EditCell();
            TfrmBlob* window = table.sheet.FindBlobWindow(QStringLiteral("w"));
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("acSaveToDBField")));
            if (table.ds.State() != dsBrowse)
                table.ds.Post();
            m_ui.lines.clear();
            m_ui.files.push_back(m_folder.filePath(QStringLiteral("w%1.txt").arg(id)));
            ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("acSaveToFile")));
            if (id == 1) {
                EXPECT_TRUE(m_ui.lines.join(u'\n').contains(QStringLiteral("w is shown in the connection's character set "
                                                                           "latin1")))
                    << qPrintable(m_ui.lines.join(u'\n'));
                EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("w1.txt"))));
                m_ui.files.clear();
            } else {
                EXPECT_EQ(m_folder.read(QStringLiteral("w2.txt")), QByteArray("why?")) << qPrintable(m_ui.lines.join(u'\n'));
            }
        }
        for (TfrmBlob* window : table.sheet.BlobWindows())
            delete window;
    }
    EXPECT_EQ(value(QStringLiteral("select group_concat(hex(w) order by id) from l")), before);
}
