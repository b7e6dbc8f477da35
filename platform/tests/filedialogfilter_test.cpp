#include "platform/filedialogfilter.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(FileDialogFilter, EachPairBecomesOneQtNameFilterShowingItsDescription)
{
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"CSV files (*.csv)|*.CSV|Tab delimited files (*.txt)|*.TXT",
         {"CSV files (*.csv) (*.csv *.CSV)", "Tab delimited files (*.txt) (*.txt *.TXT)"}},
        // "*.*" means every file, names without a dot too.
        {"All|*.*|Font|*.fnt|Wav|*.wav", {"All (*)", "Font (*.fnt *.FNT)", "Wav (*.wav *.WAV)"}},
        {"Pictures|*.png;*.JPG", {"Pictures (*.png *.PNG *.jpg *.JPG)"}},
        {"*.txt|*.txt", {"*.txt (*.txt *.TXT)"}},
        {"ТЛГ файлы (*.tlg)|*.tlg|Все файлы|*.*", {"ТЛГ файлы (*.tlg) (*.tlg *.TLG)", "Все файлы (*)"}},
        {"Only a description", {"Only a description (*)"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtNameFilters(QString::fromUtf8(c.filter)), c.expected) << c.filter;
}

TEST(FileDialogFilter, IndexMapsToTheNameFilterAndBack)
{
    const QStringList filters
        = qtNameFilters(QStringLiteral("All Files (*.*)|*.*|Qry Files (*.qry)|*.qry|SQL Files (*.sql)|*.sql"));
    for (int index = 1; index <= 3; ++index)
        EXPECT_EQ(filterIndexOf(filters, nameFilterAt(filters, index)), index);
    EXPECT_EQ(nameFilterAt(filters, 3), QStringLiteral("SQL Files (*.sql) (*.sql *.SQL)"));
    // A preselection that names no pair falls back on the first.
    EXPECT_EQ(nameFilterAt(filters, 0), filters.first());
    EXPECT_EQ(nameFilterAt(filters, 4), filters.first());
    EXPECT_EQ(nameFilterAt({}, 1), QString());
    EXPECT_EQ(filterIndexOf(filters, QStringLiteral("Qry Files (*.qry)")), 2) << "the description as the dialog shows it";
    EXPECT_EQ(filterIndexOf(filters, QStringLiteral("Other (*)")), 0);
}
