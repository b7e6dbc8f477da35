// "subscribermodule": a stand-in for the subscriber module, for the tests and the
// demo. It connects to the hub on [COMMON] MessageServerPort of "winzelk.ini"
// beside it (or SUBSCRIBER_HUB_PORT), registers as module 5 (or
// SUBSCRIBER_MODULE_ID) and answers questions about a few demo subscribers:
//   550 account -> 551 account, phone, name, client type; or 552 account
//   560 account -> 553 the subscriber card (1176 bytes); or 653 account
//   650 phone   -> 651 as 551; or 652 phone
// A script, "subscribermodule.script" beside it or the file SUBSCRIBER_SCRIPT
// names, changes the answer to a command, one line each:
//   <command> ok|silent|short|unknown|double
// (answer normally, not at all, one byte short, with a code nobody knows, or twice
// in one write). It ends on command 103 or when the hub goes.
#include "testsupport/moduleprogram.h"

#include "platform/codepage.h"

#include <QCoreApplication>
#include <QMap>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kDefaultId = 5;
// The second argument of every answer packet, right after this module's id.
constexpr int kHub = 1;
// Written over an answer's command word under the "unknown" action.
constexpr int kUnknownAnswer = 599;

// Request codes and their answer codes; answerTo answers no other request.
constexpr int kAskByAccount = 550;
constexpr int kSubscriber = 551;
constexpr int kNoSubscriber = 552;
constexpr int kCard = 553;
constexpr int kAskCard = 560;
constexpr int kAskByPhone = 650;
constexpr int kSubscriberByPhone = 651;
constexpr int kNoPhone = 652;
constexpr int kNoCard = 653;

// Offset of the first field after the packet header. Every request key, every list answer and
// every card field starts here or beyond; kCardAccount equals it.
constexpr int kPayload = 20;
constexpr int kAccountSize = 13;
constexpr int kPhoneSize = 11;
constexpr int kNameSize = 255;
constexpr int kClientTypeSize = 60;
// 20 + 13 + 11 + 255 + 60 = 359 bytes.
constexpr int kSubscriberLength = kPayload + kAccountSize + kPhoneSize + kNameSize + kClientTypeSize;

// The card: account, phone, client type, address, name and five vendors.
constexpr int kCardLength = 1176;
// Fields follow one another. Account 20–32, phone 33–48, type 49–108, address 109–620, name
// 621–875, then five 60-byte vendors from 876 to 1175, which ends exactly at kCardLength.
constexpr int kCardAccount = 20;
constexpr int kCardPhone = 33;
constexpr int kCardPhoneSize = 16;
constexpr int kCardType = 49;
constexpr int kCardAddress = 109;
constexpr int kCardAddressSize = 512;
constexpr int kCardName = 621;
constexpr int kCardVendors = 876;
constexpr int kVendorSize = 60;
// Each vendor entry holds the id in bytes 0–3, the name in 4–35 and three doubles at 36, 44 and
// 52, filling all 60 bytes.
constexpr int kVendorNameSize = 32;

// An id of 0 or below marks an empty slot, which cardAnswer skips.
struct Vendor {
    int id;
    const char* name;
    double charges;
    double payments;
    double penalty;
};

struct Subscriber {
    const char* account;
    const char* phone;
    const char* name;
    const char* clientType;
    const char* address;
    std::array<Vendor, 2> vendors;
};

// The demo subscribers; the first one owes two vendors.
const Subscriber kSubscribers[] = {
    {"0000012345678",
     "4951234567",
     "Смирнов Иван Петрович",
     "Физическое лицо",
     "г. Москва, ул. Лесная, д. 5, кв. 12",
     {{{1, "Телефонная связь", -100.0, 0.0, 0.0}, {1, "Интернет по договору", -80.0, 30.0, 1.5}}}},
    {"0000087654321",
     "4957654321",
     "Кузнецова Мария Сергеевна",
     "Физическое лицо",
     "г. Москва, ул. Садовая, д. 17",
     {{{1, "Телефонная связь", -20.0, 50.0, 0.0}, {0, "", 0.0, 0.0, 0.0}}}},
};

// Keyed by the request's command, so "550 silent" keeps every answer to 550 away. Lines not
// starting with a number are dropped, and a later line for the same command replaces an earlier
// one.
QMap<int, QString> readScript()
{
    QMap<int, QString> actions;
    for (const QString& scriptLine :
         testsupport::readScriptLines("SUBSCRIBER_SCRIPT", QStringLiteral("subscribermodule.script"))) {
        // Collapses tabs and runs of spaces so splitting on single spaces works, e.g. "  550\t
        // short " becomes "550 short".
        const QString line = scriptLine.simplified();
        bool ok = false;
        const int command = line.section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (ok)
            actions[command] = line.section(QLatin1Char(' '), 1, 1);
    }
    return actions;
}

// A zero-ended 1251 text in its field; a text longer than the field is cut.
void putText(common::ModulePacket& packet, int offset, int size, const QString& text)
{
    const QByteArray bytes = platform::fromUnicode(text, platform::CodePage::Cp1251);
    // Clamped to the packet's end, so a field past the length writes nothing and a long text stops
    // at the field size.
    const int room = std::min(size, packet.length() - offset);
    if (room > 0)
        std::memcpy(packet.data() + offset, bytes.constData(), std::size_t(std::min<int>(room, int(bytes.size()))));
}

QString getText(const common::ModulePacket& packet, int offset, int size)
{
    // A request too short for the field yields an empty key, which matches no subscriber and gets
    // the not-found answer.
    if (packet.length() <= offset)
        return {};
    const int room = std::min(size, packet.length() - offset);
    const auto* begin = reinterpret_cast<const char*>(packet.data() + offset);
    // The text ends at the first zero byte or at the field's end; an account filling all 13 bytes
    // is read whole.
    const int length = int(std::find(begin, begin + room, '\0') - begin);
    return platform::toUnicode(QByteArray(begin, length), platform::CodePage::Cp1251);
}

void putDouble(common::ModulePacket& packet, int offset, double value)
{
    // Copies the double's bit pattern and writes it low byte first whatever the host order: 1.5
    // has bits 0x3FF8000000000000, giving 00 00 00 00 00 00 F8 3F.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        packet.data()[offset + i] = static_cast<unsigned char>(bits >> (8 * i));
}

const Subscriber* findByAccount(const QString& account)
{
    // An exact match on the whole decoded text, e.g. "0000012345678"; there is no trimming or
    // padding.
    for (const Subscriber& subscriber : kSubscribers)
        if (account == QString::fromUtf8(subscriber.account))
            return &subscriber;
    return nullptr;
}

const Subscriber* findByPhone(const QString& phone)
{
    for (const Subscriber& subscriber : kSubscribers)
        if (phone == QString::fromUtf8(subscriber.phone))
            return &subscriber;
    return nullptr;
}

common::ModulePacket subscriberAnswer(int id, int code, const Subscriber& subscriber)
{
    common::ModulePacket packet(id, kHub, code, kSubscriberLength);
    // Fields sit back to back: account at 20, phone 33, name 44, client type 299, ending at 359.
    int at = kPayload;
    putText(packet, at, kAccountSize, QString::fromUtf8(subscriber.account));
    // += yields the new offset, so each field starts where the previous one ended.
    putText(packet, at += kAccountSize, kPhoneSize, QString::fromUtf8(subscriber.phone));
    putText(packet, at += kPhoneSize, kNameSize, QString::fromUtf8(subscriber.name));
    putText(packet, at += kNameSize, kClientTypeSize, QString::fromUtf8(subscriber.clientType));
    return packet;
}

common::ModulePacket keyAnswer(int id, int code, const QString& key, int size)
{
    // The not-found answer echoes the key as it was read from the request, in a field the same
    // size as the request's.
    common::ModulePacket packet(id, kHub, code, kPayload + size);
    putText(packet, kPayload, size, key);
    return packet;
}

common::ModulePacket cardAnswer(int id, const Subscriber& subscriber)
{
    common::ModulePacket packet(id, kHub, kCard, kCardLength);
    putText(packet, kCardAccount, kAccountSize, QString::fromUtf8(subscriber.account));
    putText(packet, kCardPhone, kCardPhoneSize, QString::fromUtf8(subscriber.phone));
    putText(packet, kCardType, kClientTypeSize, QString::fromUtf8(subscriber.clientType));
    putText(packet, kCardAddress, kCardAddressSize, QString::fromUtf8(subscriber.address));
    putText(packet, kCardName, kNameSize, QString::fromUtf8(subscriber.name));
    // Vendors from the first entry on, without gaps.
    int entry = 0;
    // Skipping empty slots packs the vendors. The first subscriber's two vendors go to 876 and
    // 936, and the second subscriber's one vendor to 876.
    for (const Vendor& vendor : subscriber.vendors) {
        if (vendor.id <= 0)
            continue;
        const int at = kCardVendors + entry++ * kVendorSize;
        common::hubpacket::writeInt32(packet.data(), at, vendor.id);
        putText(packet, at + 4, kVendorNameSize, QString::fromUtf8(vendor.name));
        putDouble(packet, at + 36, vendor.charges);
        putDouble(packet, at + 44, vendor.payments);
        putDouble(packet, at + 52, vendor.penalty);
    }
    return packet;
}

std::optional<common::ModulePacket> answerTo(int id, const common::ModulePacket& request)
{
    // Any other command returns nullopt, and answer then sends nothing.
    switch (request.command()) {
    case kAskByAccount: {
        const QString account = getText(request, kPayload, kAccountSize);
        if (const Subscriber* subscriber = findByAccount(account))
            return subscriberAnswer(id, kSubscriber, *subscriber);
        return keyAnswer(id, kNoSubscriber, account, kAccountSize);
    }
    case kAskCard: {
        const QString account = getText(request, kPayload, kAccountSize);
        if (const Subscriber* subscriber = findByAccount(account))
            return cardAnswer(id, *subscriber);
        return keyAnswer(id, kNoCard, account, kAccountSize);
    }
    case kAskByPhone: {
        const QString phone = getText(request, kPayload, kPhoneSize);
        if (const Subscriber* subscriber = findByPhone(phone))
            return subscriberAnswer(id, kSubscriberByPhone, *subscriber);
        return keyAnswer(id, kNoPhone, phone, kPhoneSize);
    }
    default:
        return std::nullopt;
    }
}

void answer(testsupport::HubTestClient& hub, int id, const common::ModulePacket& request, const QString& action)
{
    auto packet = answerTo(id, request);
    // A command the module does not answer stays silent even under a scripted action.
    if (!packet || action == QLatin1String("silent"))
        return;
    if (action == QLatin1String("short"))
        packet->bytes.pop_back();
    else if (action == QLatin1String("unknown"))
        packet->setWord(common::hubpacket::kCommandOffset, kUnknownAnswer);
    if (action == QLatin1String("double")) {
        // The copy is needed because inserting a vector's own range into itself is not allowed.
        // Both frames go out in one sendRaw.
        std::vector<unsigned char> bytes = testsupport::HubTestClient::frame(*packet);
        const std::vector<unsigned char> once = bytes;
        bytes.insert(bytes.end(), once.begin(), once.end());
        if (!hub.sendRaw(bytes))
            std::fprintf(stderr, "subscribermodule: the answer did not reach the hub\n");
        return;
    }
    if (!hub.send(*packet))
        std::fprintf(stderr, "subscribermodule: the answer did not reach the hub\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QMap<int, QString> script = readScript();
    // A set variable that is not a number gives 0 from qEnvironmentVariableIntValue.
    const int id
        = qEnvironmentVariableIsSet("SUBSCRIBER_MODULE_ID") ? qEnvironmentVariableIntValue("SUBSCRIBER_MODULE_ID") : kDefaultId;
    return testsupport::serveHub(testsupport::moduleHubPort("SUBSCRIBER_HUB_PORT"), id,
                                 [&](testsupport::HubTestClient& hub, const common::ModulePacket& packet) {
                                     // Packets for other targets get no answer. Commands missing
                                     // from the script default to "ok", which takes the plain send
                                     // path.
                                     if (packet.target() == id)
                                         answer(hub, id, packet, script.value(packet.command(), QStringLiteral("ok")));
                                 });
}
