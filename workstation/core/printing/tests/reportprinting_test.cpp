#include "workstation/core/printing/reportprinting.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

TEST(ReportPrinting, RawBytesAreTheResetThenTheTextIn866)
{
    // А, я, № keep a place in 866; © has none and becomes a zero byte.
    EXPECT_EQ(RawReportBytes(QStringLiteral("Ая№©1\n")).toHex(' '), QByteArray("1b 40 1b 78 00 1b 12 1b 47 80 ef fc 00 31 0a"));
}

} // namespace
} // namespace workstation
