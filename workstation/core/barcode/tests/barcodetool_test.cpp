#include "workstation/core/barcode/barcodetool.h"

#include "testsupport/fakelineadapter.h"
#include "testsupport/wait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace workstation;

namespace {

constexpr int kPauseMs = 300;

struct Readings {
    QStringList readings;
    QStringList statuses;
    void attach(Tool& tool)
    {
        tool.OnReading = [this, &tool] { readings << tool.Reading(); };
        tool.OnStatus = [this, &tool] { statuses << tool.Status(); };
    }
};

// Serves the hand-overs until the reader has finished two more rounds: what was
// written before has been read, and handed over or dropped, by then.
void waitTwoRounds(const Tool& tool)
{
    const int rounds = tool.Rounds();
    ASSERT_TRUE(testsupport::waitUntil([&] { return tool.Rounds() >= rounds + 2; }));
}

TEST(BarcodeTool, ReadingsOfSixteenCharactersOrMoreAreHandedOver)
{
    testsupport::FakeLineAdapter scanner;
    ASSERT_TRUE(scanner.isOpen());
    Readings seen;
    Tool tool(1, true, {}, 64, kPauseMs, scanner.slavePath());
    seen.attach(tool);
    tool.Resume();
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.statuses.size() == 1; }));
    EXPECT_EQ(seen.statuses, QStringList{QString()});

    scanner.write("1234567890123"); // 13: dropped
    waitTwoRounds(tool);
    EXPECT_TRUE(seen.readings.isEmpty());

    // 20 characters written while the reader sleeps come as one reading.
    scanner.write("12345678901234567890");
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.readings.size() == 1; }));
    EXPECT_EQ(seen.readings[0], QStringLiteral("12345678901234567890"));

    // 80 with a buffer of 64: 64 now, the other 16 the next round.
    const QByteArray eighty = QByteArray("0123456789").repeated(8);
    scanner.write(eighty);
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.readings.size() == 3; }));
    EXPECT_EQ(seen.readings[1], QString::fromLatin1(eighty.left(64)));
    EXPECT_EQ(seen.readings[2], QString::fromLatin1(eighty.mid(64)));

    // A zero byte ends the reading.
    scanner.write(QByteArray("1234567890123456") + '\0' + "789");
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.readings.size() == 4; }));
    EXPECT_EQ(seen.readings[3], QStringLiteral("1234567890123456"));
}

TEST(BarcodeTool, AMissingDeviceIsReportedOnceAndNothingIsRead)
{
    Readings seen;
    Tool tool(1, true, {}, 64, 20, QStringLiteral("/nonexistent/tty"));
    seen.attach(tool);
    tool.Resume();
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.statuses.size() == 1; }));
    waitTwoRounds(tool);
    EXPECT_EQ(seen.statuses, QStringList{QStringLiteral("Ошибка инициализации COM порта!")});
    EXPECT_TRUE(seen.readings.isEmpty());
}

TEST(BarcodeTool, UnsupportedLineSettingsFailTheInitialisation)
{
    testsupport::FakeLineAdapter scanner;
    for (const platform::SerialLine line :
         {platform::SerialLine{12345, 8, 0, 1}, platform::SerialLine{9600, 9, 0, 1}, platform::SerialLine{9600, 8, 5, 1}}) {
        Readings seen;
        Tool tool(1, true, line, 64, 20, scanner.slavePath());
        seen.attach(tool);
        tool.Resume();
        ASSERT_TRUE(testsupport::waitUntil([&] { return seen.statuses.size() == 1; }));
        EXPECT_EQ(seen.statuses[0], QStringLiteral("Ошибка инициализации COM порта!")) << line.baud;
    }
    // Mark and space parity and two stop bits are taken.
    for (const platform::SerialLine line : {platform::SerialLine{1200, 7, 3, 2}, platform::SerialLine{115200, 5, 4, 0}}) {
        COM_Port port;
        EXPECT_TRUE(port.Open(scanner.slavePath(), line, 10));
    }
}

TEST(BarcodeTool, TheDeviceComesFromThePortNumberUnlessNamed)
{
    EXPECT_EQ(BarcodeDevice(3, QString()), QStringLiteral("/dev/ttyS2"));
    EXPECT_EQ(BarcodeDevice(1, QString()), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(BarcodeDevice(3, QStringLiteral("/tmp/scanner")), QStringLiteral("/tmp/scanner"));
    Tool tool(3, true, {}, 64, 1000);
    EXPECT_EQ(tool.PortName(), QStringLiteral("COM3"));
    EXPECT_EQ(tool.Device(), QStringLiteral("/dev/ttyS2"));
}

TEST(BarcodeTool, ASuspendedReaderNeverOpensThePort)
{
    testsupport::FakeLineAdapter scanner;
    {
        Tool tool(1, true, {}, 64, 20, scanner.slavePath());
        // No thread exists before Resume: nothing can open the port, however long one waits.
        EXPECT_FALSE(tool.Started());
        // The port is free: the reader holds it exclusively once it runs.
        COM_Port other;
        EXPECT_TRUE(other.Open(scanner.slavePath(), {}, 10));
    }
    Readings seen;
    Tool tool(1, true, {}, 64, 20, scanner.slavePath());
    seen.attach(tool);
    tool.Resume();
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.statuses.size() == 1; }));
    COM_Port other;
    EXPECT_FALSE(other.Open(scanner.slavePath(), {}, 10));
}

TEST(BarcodeTool, DestroyedWhileAHandOverWaitsTheReaderEndsWithoutIt)
{
    testsupport::FakeLineAdapter scanner;
    std::atomic<int> calls = 0;
    {
        Tool tool(1, true, {}, 64, 10, scanner.slavePath());
        tool.OnStatus = [&] { ++calls; };
        tool.OnReading = [&] { ++calls; };
        tool.Resume();
        // This thread serves no events: the status hand-over waits for it, and a
        // destructor that waited for the hand-over would never end (the test's
        // time-out, however busy the machine is).
        QThread::msleep(100);
    }
    ASSERT_TRUE(testsupport::waitForPostedEvents()); // the dropped call must not run later either
    EXPECT_EQ(calls, 0);
}

} // namespace
