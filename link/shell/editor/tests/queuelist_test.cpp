#include "link/shell/editor/queuelist.h"

#include <gtest/gtest.h>

namespace vorlink {
namespace {

// Only the marks the line protocol gives a distorted telegram say "ИСКАЖЕНИЕ";
// a file it never sent must not be shown as rejected by the centre.
TEST(QueueList, ReasonShownForEachName)
{
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"0512q009.b01", "ИСКАЖЕНИЕ"},
        {"0512q009.b117", "ИСКАЖЕНИЕ"},
        {"0512q009.B05", "ИСКАЖЕНИЕ"},
        {"0512q009.b05.0", "ИСКАЖЕНИЕ"},
        {"0512q009.brk", "ИСКАЖЕНИЕ"},
        {"0512q009.brk.12", "ИСКАЖЕНИЕ"},
        {"0512q009.brd", "ОШИБКА ЧТЕНИЯ"},
        {"0512q009.brd.0", "ОШИБКА ЧТЕНИЯ"},
        {"0512/0512q009.b001", "НЕ ПРИНЯТА ЦКС"},
        {".0512q009.001", "ПЕРЕДАНА, НЕ ПЕРЕНЕСЕНА"},
        {"0512q027.txt", "НЕ В ОЧЕРЕДИ"},
        {"0512q027.b1", "НЕ В ОЧЕРЕДИ"},
        {"0512q027.b", "НЕ В ОЧЕРЕДИ"},
        {"0512q027.bx1", "НЕ В ОЧЕРЕДИ"},
        {"0512q027.b01.txt", "НЕ В ОЧЕРЕДИ"},
        {"0512q027.brd.old", "НЕ В ОЧЕРЕДИ"},
        {"0512q027.SSS", "НЕ В ОЧЕРЕДИ"},
        {"0512q027.", "НЕ В ОЧЕРЕДИ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueueEntryReason(QString::fromUtf8(c.name)), QString::fromUtf8(c.reason)) << c.name;
}

} // namespace
} // namespace vorlink
