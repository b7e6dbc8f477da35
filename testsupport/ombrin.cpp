// "ombrin": a stand-in for the cash-register module, for the tests and the demo.
// It connects to the hub on [COMMON] MessageServerPort of "winzelk.ini" beside it
// (or OMBRIN_HUB_PORT), registers as module 2 and answers the workstation's
// register requests. Its shift number and counter sum live in "ombrin.state"
// beside it (or OMBRIN_STATE). A script, "ombrin.script" beside it or the file
// OMBRIN_SCRIPT names, read again for every request, changes its answers, one
// line each:
//   serial|factory|registration <text>   what 224 and 223 report
//   shift <n> / sum <x>                  the state to start from
//   <command> ok|silent|short|unknown    answer normally, not at all, cut short,
//                                        or with a code nobody knows
//   <command> error|offer <text>         answer 302 or 303 with the text
//   <command> flood <n> <text>           answer normally amid a flood: n dones
//                                        naming nothing before, n 302 with the
//                                        text after, then an unknown code (399)
//                                        that tells the flood's end
//   <command> late [error <text>]        note it as silent (below) and hold it:
//                                        answered (as asked) once the workstation
//                                        sends command 298, the register late
//   <command> twice                      answer normally, then its last answer again
//   <command> gone                       do what it asks (a Z counts the shift),
//                                        then end at once without a word
// Receipts (202, 204) mark their payments printed on the private server the
// WINZELK_DB_* environment names (database "winzelk"): the next check number in
// pay_source_number, cash_dt now, cash_get 1; the check number lives in the state.
// What a receipt would print is appended to "ombrin.receipts" beside it (or
// OMBRIN_RECEIPTS): a head line with the check number, the command and the ids it
// came with, one line per payment with its name and amount as read from its row
// (cost and VAT, a refund's as a positive sum), and the total.
// A request it leaves unanswered ("silent") is appended to the file OMBRIN_SILENCES
// names, when it names one: a test then knows at once that no answer will come.
// It ends on command 103 or when the hub goes.
#include "testsupport/moduleprogram.h"

#include "platform/codepage.h"
#include "platform/inifile.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/money/moneytext.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kCash = 2;
constexpr int kHub = 1;
constexpr int kDone = 301;
constexpr int kError = 302;
constexpr int kOffer = 303;
constexpr int kUnknownAnswer = 399;
constexpr int kAnswerLength = 520;
constexpr int kElReportLength = 2207;
constexpr int kShortLength = 100;
constexpr int kPrintRefund = 202;
constexpr int kReport = 203;
constexpr int kPrintCheck = 204;
constexpr int kCountOffset = 20;
constexpr int kIdsOffset = 24;
constexpr int kMaxIds = 8;
constexpr int kZReport = 0;
// Not a register's command: the test tells the register to answer what it holds.
constexpr int kAnswerHeld = 298;

struct Behaviour {
    QString action = QStringLiteral("ok");
    QString text;
};

struct Script {
    QString serial = QStringLiteral("00106411");
    QString factory = QStringLiteral("00106411");
    QString registration = QStringLiteral("0001234501");
    QMap<int, Behaviour> commands;
    std::optional<int> shift;
    std::optional<double> sum;
};

Script readScript()
{
    Script script;
    for (const QString& scriptLine : testsupport::readScriptLines("OMBRIN_SCRIPT", QStringLiteral("ombrin.script"))) {
        const QString line = scriptLine.trimmed();
        const QString key = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (key == QLatin1String("serial"))
            script.serial = rest;
        else if (key == QLatin1String("factory"))
            script.factory = rest;
        else if (key == QLatin1String("registration"))
            script.registration = rest;
        else if (key == QLatin1String("shift"))
            script.shift = rest.toInt();
        else if (key == QLatin1String("sum"))
            script.sum = rest.toDouble();
        else if (bool ok = false; key.toInt(&ok), ok)
            script.commands[key.toInt()] = {rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1)};
    }
    return script;
}

struct State {
    int shift = 41;
    double sum = 1000.0;
    int check = 1000;
};

State readState(const QString& path)
{
    State state;
    const platform::IniFile ini(path);
    state.shift = int(ini.readInteger(QStringLiteral("STATE"), QStringLiteral("Shift"), state.shift));
    state.sum = ini.readString(QStringLiteral("STATE"), QStringLiteral("Sum"), QString::number(state.sum)).toDouble();
    state.check = int(ini.readInteger(QStringLiteral("STATE"), QStringLiteral("Check"), state.check));
    return state;
}

void writeState(const QString& path, const State& state)
{
    platform::IniFile ini(path);
    ini.beginUpdate();
    std::ignore = ini.writeInteger(QStringLiteral("STATE"), QStringLiteral("Shift"), state.shift);
    std::ignore = ini.writeString(QStringLiteral("STATE"), QStringLiteral("Sum"), QString::number(state.sum, 'f', 2));
    std::ignore = ini.writeInteger(QStringLiteral("STATE"), QStringLiteral("Check"), state.check);
    // A register that cannot keep its counters says so, as a real one stops with an error.
    if (const platform::Outcome stored = ini.endUpdate(); !stored)
        std::fprintf(stderr, "ombrin: %s\n", qPrintable(stored.text(QStringLiteral("cannot write"), path)));
}

std::vector<int> requestIds(const common::ModulePacket& request)
{
    std::vector<int> ids;
    const int count = std::clamp(int(request.word(kCountOffset)), 0, kMaxIds);
    for (int i = 0; i < count; ++i)
        ids.push_back(int(request.word(kIdsOffset + 4 * i)));
    return ids;
}

// Marks the receipt's payments printed and returns what the receipt prints; empty
// when the database could not be reached.
QString printReceipt(const common::ModulePacket& request, int check)
{
    if (qEnvironmentVariableIsEmpty("WINZELK_DB_PORT"))
        return {};
    workstation::DbConnection db;
    db.setHostName(qEnvironmentVariable("WINZELK_DB_HOST", QStringLiteral("127.0.0.1")));
    db.setPort(qEnvironmentVariableIntValue("WINZELK_DB_PORT"));
    db.setUser(qEnvironmentVariable("WINZELK_DB_USER", QStringLiteral("winzelk")));
    db.setPassword(qEnvironmentVariable("WINZELK_DB_PASSWORD", QStringLiteral("winzelk")));
    db.setDatabase(QStringLiteral("winzelk"));
    const std::vector<int> ids = requestIds(request);
    QStringList idTexts;
    for (const int id : ids)
        idTexts << QString::number(id);
    QString text = QStringLiteral("ЧЕК %1 команда %2 платежи %3\n").arg(check).arg(request.command()).arg(idTexts.join(u' '));
    qint64 total = 0;
    try {
        for (const int id : ids) {
            db.execute(QStringLiteral("update payments set pay_source_number = %1, cash_dt = NOW(), cash_get = 1 "
                                      "where id = %2")
                           .arg(check)
                           .arg(id));
            const workstation::DbResult row = db.execute(
                QStringLiteral("select coalesce(t.name, ''), p.pay_cost + p.pay_nnds from payments p left join paytypes t "
                               "on t.code = p.pay_code where p.id = %1")
                    .arg(id));
            if (row.rows.empty())
                continue;
            const qint64 amount = std::llabs(row.rows.front().at(1).value_or(QStringLiteral("0")).toLongLong());
            total += amount;
            text += QStringLiteral("  ") + row.rows.front().at(0).value_or(QString()) + QStringLiteral(" =")
                + workstation::formatRoubles(amount) + u'\n';
        }
    } catch (const workstation::DbError&) {
        return {};
    }
    return text + QStringLiteral("ИТОГ =") + workstation::formatRoubles(total) + u'\n';
}

void appendReceipt(const QString& text)
{
    if (!text.isEmpty() && !testsupport::appendBesideProgram("OMBRIN_RECEIPTS", QStringLiteral("ombrin.receipts"), text.toUtf8()))
        std::fprintf(stderr, "ombrin: ombrin.receipts not written\n");
}

void noteSilence(int command)
{
    if (qEnvironmentVariableIsSet("OMBRIN_SILENCES")
        && !testsupport::appendBesideProgram("OMBRIN_SILENCES", QStringLiteral("ombrin.silences"),
                                             QByteArray::number(command) + '\n'))
        std::fprintf(stderr, "ombrin: ombrin.silences not written\n");
}

void putText(common::ModulePacket& packet, int offset, const QString& text)
{
    const QByteArray bytes = platform::fromUnicode(text, platform::CodePage::Cp1251);
    const int room = packet.length() - offset - 1;
    if (room > 0)
        std::memcpy(packet.data() + offset, bytes.constData(), std::size_t(std::min<int>(room, int(bytes.size()))));
}

common::ModulePacket textAnswer(int code, const QString& text)
{
    common::ModulePacket packet(kCash, kHub, code, kAnswerLength);
    putText(packet, 20, text);
    return packet;
}

// The data answer of a command, or nothing for commands answered by 301 alone.
std::optional<common::ModulePacket> dataAnswer(int command, const Script& script, const State& state)
{
    switch (command) {
    case 217: {
        common::ModulePacket packet(kCash, kHub, command, kElReportLength);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &state.sum, sizeof bits);
        for (int i = 0; i < 8; ++i)
            packet.data()[2199 + i] = static_cast<unsigned char>(bits >> (8 * i));
        return packet;
    }
    case 222: {
        common::ModulePacket packet(kCash, kHub, command, kAnswerLength);
        packet.setWord(127, state.shift);
        return packet;
    }
    case 223: {
        common::ModulePacket packet(kCash, kHub, command, kAnswerLength);
        putText(packet, 119, QStringLiteral("ККМ ОМБРИН"));
        putText(packet, 219, QStringLiteral("ВЕРСИЯ 1"));
        putText(packet, 319, script.factory);
        putText(packet, 369, script.registration);
        putText(packet, 469, QStringLiteral("ФН"));
        putText(packet, 519, QString());
        return packet;
    }
    case 224: {
        common::ModulePacket packet(kCash, kHub, command, kAnswerLength);
        putText(packet, 319, script.serial);
        return packet;
    }
    default:
        return std::nullopt;
    }
}

void answerNormally(testsupport::HubTestClient& hub, const common::ModulePacket& request, const Script& script,
                    const Behaviour& behaviour, State& state, const QString& statePath)
{
    const int command = request.command();
    auto data = dataAnswer(command, script, state);
    if (data && behaviour.action == QLatin1String("short"))
        data->bytes.resize(kShortLength);
    if (data)
        hub.send(*data);
    if (command == kReport && request.word(kCountOffset) == kZReport) {
        ++state.shift;
        writeState(statePath, state);
    }
    if (command == kPrintCheck || command == kPrintRefund) {
        ++state.check;
        writeState(statePath, state);
        appendReceipt(printReceipt(request, state.check));
    }
    // 217 and 222 end with their data; the others with a done.
    const common::ModulePacket last
        = command != 217 && command != 222 ? common::ModulePacket(kCash, kHub, kDone, kAnswerLength) : *data;
    if (command != 217 && command != 222)
        hub.send(last);
    if (behaviour.action == QLatin1String("twice"))
        hub.send(last);
}

// The request held by "late", with what it is to be answered by.
struct Held {
    common::ModulePacket request;
    Behaviour behaviour;
};

// The same answer `count` times, sent in bursts as a flooding peer sends them.
bool sendMany(testsupport::HubTestClient& hub, const common::ModulePacket& packet, long long count)
{
    constexpr int kBurst = 64;
    const std::vector<unsigned char> one = testsupport::HubTestClient::frame(packet);
    std::vector<unsigned char> burst;
    for (int i = 0; i < kBurst; ++i)
        burst.insert(burst.end(), one.begin(), one.end());
    for (; count >= kBurst; count -= kBurst)
        if (!hub.sendRaw(burst))
            return false;
    burst.resize(one.size() * std::size_t(count));
    return count == 0 || hub.sendRaw(burst);
}

void answerAs(testsupport::HubTestClient& hub, const common::ModulePacket& request, const Script& script,
              const Behaviour& behaviour, State& state, const QString& statePath);

void answer(testsupport::HubTestClient& hub, const common::ModulePacket& request, const Script& script, State& state,
            const QString& statePath, std::vector<Held>& held)
{
    const Behaviour behaviour = script.commands.value(request.command());
    if (behaviour.action == QLatin1String("late")) {
        noteSilence(request.command());
        held.push_back({request, {behaviour.text.section(QLatin1Char(' '), 0, 0), behaviour.text.section(QLatin1Char(' '), 1)}});
        return;
    }
    answerAs(hub, request, script, behaviour, state, statePath);
}

void answerAs(testsupport::HubTestClient& hub, const common::ModulePacket& request, const Script& script,
              const Behaviour& behaviour, State& state, const QString& statePath)
{
    const int command = request.command();
    if (behaviour.action == QLatin1String("gone")) {
        // Done, and the register goes before it says so.
        if (command == kReport && request.word(kCountOffset) == kZReport) {
            ++state.shift;
            writeState(statePath, state);
        }
        std::_Exit(0);
    }
    if (behaviour.action == QLatin1String("flood")) {
        const long long count = behaviour.text.section(QLatin1Char(' '), 0, 0).toLongLong();
        if (!sendMany(hub, common::ModulePacket(kCash, kHub, kDone, kAnswerLength), count))
            return;
        answerNormally(hub, request, script, behaviour, state, statePath);
        if (sendMany(hub, textAnswer(kError, behaviour.text.section(QLatin1Char(' '), 1)), count))
            hub.send(common::ModulePacket(kCash, kHub, kUnknownAnswer, kAnswerLength));
        return;
    }
    if (behaviour.action == QLatin1String("silent")) {
        noteSilence(command);
        return;
    }
    if (behaviour.action == QLatin1String("error")) {
        hub.send(textAnswer(kError, behaviour.text));
        return;
    }
    if (behaviour.action == QLatin1String("offer")) {
        hub.send(textAnswer(kOffer, behaviour.text));
        return;
    }
    if (behaviour.action == QLatin1String("unknown")) {
        hub.send(common::ModulePacket(kCash, kHub, kUnknownAnswer, kAnswerLength));
        return;
    }
    answerNormally(hub, request, script, behaviour, state, statePath);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Script script = readScript();
    const QString statePath = testsupport::besideProgram("OMBRIN_STATE", QStringLiteral("ombrin.state"));
    State state = readState(statePath);
    if (script.shift)
        state.shift = *script.shift;
    if (script.sum)
        state.sum = *script.sum;

    static constexpr int kRequests[] = {201, kPrintRefund, kReport, kPrintCheck, 217, 222, 223, 224};
    std::vector<Held> held;
    return testsupport::serveHub(testsupport::moduleHubPort("OMBRIN_HUB_PORT"), kCash,
                                 [&](testsupport::HubTestClient& hub, const common::ModulePacket& packet) {
                                     if (packet.source() != kHub || packet.target() != kCash)
                                         return;
                                     if (packet.command() == kAnswerHeld) {
                                         for (const Held& late : std::exchange(held, {}))
                                             answerAs(hub, late.request, readScript(), late.behaviour, state, statePath);
                                         return;
                                     }
                                     if (std::find(std::begin(kRequests), std::end(kRequests), packet.command())
                                         != std::end(kRequests))
                                         // Read again for every request: a register runs out of
                                         // paper, or goes away, while the program runs.
                                         answer(hub, packet, readScript(), state, statePath, held);
                                 });
}
