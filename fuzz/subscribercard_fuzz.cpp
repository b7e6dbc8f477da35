// Answer 553 from an outside module: any bytes, any length, fill the card without
// reading past them, and every shown vendor has its row and its pay code.
#include "fuzz/fuzzinput.h"
#include "platform/codepage.h"
#include "workstation/core/modulescripts/subscribercard.h"

#include <cstdlib>
#include <vector>

using namespace workstation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const int barcodeVendor = input.flag() ? subscribercard::kHiddenVendor : input.below(100);
    const QString replace = platform::toUnicode(input.untilZero(), platform::CodePage::Cp1251);
    const QByteArray packet = input.rest();
    // The packet in a buffer of its own size, so a read past it is caught.
    std::vector<unsigned char> bytes(packet.begin(), packet.end());
    const SubscriberCardData card
        = ReadSubscriberCard(bytes.empty() ? nullptr : bytes.data(), int(bytes.size()), barcodeVendor, replace);
    if (card.rows.size() != card.payCodes.size() + 2 || card.count != int(card.payCodes.size())
        || card.count > subscribercard::kVendorCount)
        std::abort();
    for (const SubscriberCardData::Row& row : card.rows)
        for (const QString& cell : row)
            if (cell.startsWith(QStringLiteral("-0.00")))
                std::abort();
    return 0;
}
