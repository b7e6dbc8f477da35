/*
 * Runs stored access scripts and turns module answers into script variables. LoadModuleCommands
 * fills the command templates and scripts from the database. RunScript scans a script for
 * SENDCOMMAND, PROGRESS and SET calls. SendModuleCommand builds its payload from the command's
 * template and remembers the target in m_askedModule. ShowAccessProgress runs a modal wait held in
 * m_current, and the answers arrive nested inside that wait. OnModuleAnswer accepts an answer only
 * from m_askedModule while that wait is open; it stores the template fields as variables and then
 * hands the command to the wait through AnswerProgress.
 */
#include "workstation/core/modulescripts/modulescripts.h"

#include "common/hubframe/modulepacket.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/modulescripts/subscribercard.h"
#include "workstation/core/ports/paymentlistport.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"

#include <QRegularExpression>

#include <bit>
#include <cstring>

namespace workstation {

namespace {

// Script keywords, matched without regard to case. MESSAGE and ERROR are variable names the runner
// reads.
const QString kSendCommand = QStringLiteral("SENDCOMMAND");
const QString kProgress = QStringLiteral("PROGRESS");
const QString kSet = QStringLiteral("SET");
const QString kMessage = QStringLiteral("MESSAGE");
const QString kError = QStringLiteral("ERROR");

// The PROGRESS timeout used when its second field is missing or not a number.
constexpr int kDefaultTimeout = 60;
constexpr int kProgressFields = 5;
// Answer command code that bypasses the templates and fills the subscriber card.
constexpr int kSubscriberCard = 553;

// The texts the debug line of an answer shows, read within its first bytes.
constexpr int kAnswerTextArea = 359;
// Offsets inside the first kAnswerTextArea bytes of an answer; each text runs to the end of that
// area or to its first zero byte.
constexpr int kDebugAccountOffset = 20;
constexpr int kDebugPhoneOffset = 33;
constexpr int kDebugNameOffset = 44;
constexpr int kDebugClientTypeOffset = 299;

bool isOpening(QChar c)
{
    return c == QLatin1Char('(') || c == QLatin1Char('[');
}
bool isClosing(QChar c)
{
    return c == QLatin1Char(')') || c == QLatin1Char(']');
}

bool keywordAt(const QString& text, qsizetype pos, const QString& keyword)
{
    // mid clips the view at the end of the text, so a keyword cut short by the end never matches.
    return QStringView(text).mid(pos, keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0;
}

// The text between the first opening bracket and the next closing one (a later
// opening bracket starts it afresh). Without a closing bracket there is none, and
// `pos` goes to the end of the script.
std::optional<QString> readArgument(const QString& text, qsizetype& pos)
{
    // Worked example: "x(a(b)c)" resets start at the second "(" and returns "b", with pos just
    // past ")". A closing bracket met before any opening one is stepped over.
    qsizetype start = -1;
    for (qsizetype i = pos; i < text.size(); ++i) {
        if (isOpening(text[i])) {
            start = i + 1;
        } else if (isClosing(text[i]) && start >= 0) {
            pos = i + 1;
            return text.mid(start, i - start);
        }
    }
    pos = text.size();
    return std::nullopt;
}

bool parseSendCommand(const QString& argument, int& target, int& code)
{
    // The form is two signed integers split by a comma, with blanks allowed; " 5 , -7 " gives 5
    // and -7. A number out of int range fails toInt, and the whole call is then skipped.
    static const QRegularExpression form(QStringLiteral("^\\s*([+-]?\\d+)\\s*,\\s*([+-]?\\d+)\\s*$"));
    const auto match = form.match(argument);
    if (!match.hasMatch())
        return false;
    bool targetOk = false;
    bool codeOk = false;
    target = match.captured(1).toInt(&targetOk);
    code = match.captured(2).toInt(&codeOk);
    return targetOk && codeOk;
}

// Up to five fields at commas outside double quotes; a field after a comma starts
// at its first non-blank character, and a field that held a quote loses its first
// and last character.
QStringList splitProgressFields(const QString& argument)
{
    QStringList fields;
    qsizetype start = 0;
    bool quoted = false;
    bool hadQuote = false;
    auto take = [&](qsizetype end) {
        QString field = argument.mid(start, end - start);
        if (hadQuote)
            field = field.size() >= 2 ? field.mid(1, field.size() - 2) : QString();
        fields.push_back(field);
        hadQuote = false;
    };
    for (qsizetype i = 0; i < argument.size() && fields.size() < kProgressFields; ++i) {
        if (argument[i] == QLatin1Char('"')) {
            quoted = !quoted;
            hadQuote = true;
        } else if (argument[i] == QLatin1Char(',') && !quoted) {
            take(i);
            start = i + 1;
            SkipBlanks(argument, start);
            // Setting i one below start makes ++i land on start, so a quote right after the blanks
            // still toggles quoting.
            i = start - 1;
        }
    }
    // After five fields the rest of the argument is dropped. With fewer than five, the tail up to
    // the end becomes the last field.
    if (fields.size() < kProgressFields)
        take(argument.size());
    return fields;
}

int numberField(const QStringList& fields, int index, int fallback)
{
    if (index >= fields.size())
        return fallback;
    bool ok = false;
    // Blanks around a number are trimmed, and text that is not a number gives the fallback.
    const int value = fields[index].trimmed().toInt(&ok);
    return ok ? value : fallback;
}

QString floatText(double value)
{
    // Fifteen significant digits, and 'g' drops trailing zeros, so 12.5 prints as "12.5".
    return QString::number(value, 'g', 15);
}

} // namespace

ModuleScripts::ModuleScripts(Services services)
    : m_services(std::move(services))
{
    // Missing ports are replaced by default objects, so later calls need no null checks.
    if (!m_services.paymentList)
        m_services.paymentList = std::make_shared<PaymentListPort>();
    if (!m_services.subscriberCard)
        m_services.subscriberCard = std::make_shared<SubscriberCardPort>();
}

ModuleScripts::~ModuleScripts() = default;

MODULE_COMMAND ModuleScripts::Command(int code) const
{
    const auto found = m_commands.find(code);
    // A copy is returned. An unknown code gives an empty template, which builds an empty payload
    // and parses no fields.
    return found == m_commands.end() ? MODULE_COMMAND{} : found->second;
}

ACCESS_SCRIPT ModuleScripts::Script(int number) const
{
    const auto found = m_scripts.find(number);
    return found == m_scripts.end() ? ACCESS_SCRIPT{} : found->second;
}

bool ModuleScripts::debug() const
{
    // The setting is read on every call, so the debug lines follow its current value.
    return m_services.settings.Settings().debug != 0;
}

void ModuleScripts::debugLine(const QString& text)
{
    if (debug())
        m_services.journal.Record(kRecordMessage, text);
}

void ModuleScripts::message(const QString& text)
{
    m_services.ui.ShowMessage(text);
}

void ModuleScripts::LoadModuleCommands(DbConnection& connection)
{
    // Without a connection both maps are left as they were.
    if (!connection.connected())
        return;
    DbQuery query(&connection);
    try {
        query.setSql(QStringLiteral("select * from commands"));
        query.open();
        for (query.first(); !query.eof(); query.next()) {
            // The map is not cleared first, so a reload merges with earlier entries, and a
            // duplicate code keeps the last row read.
            m_commands[DbGetInt(&query, QStringLiteral("code"))]
                = MODULE_COMMAND{DbGetString(&query, QStringLiteral("name")), DbGetString(&query, QStringLiteral("data"))};
        }
    } catch (const DbError&) {
        // The map stays as far as it got; the scripts are read all the same.
    }
    // The first result set is closed before the same query object is reused for the scripts.
    query.close();
    try {
        query.setSql(QStringLiteral("select number,script,comment from scripts"));
        query.open();
        for (query.first(); !query.eof(); query.next()) {
            m_scripts[DbGetInt(&query, QStringLiteral("number"))]
                = ACCESS_SCRIPT{DbGetString(&query, QStringLiteral("script")), DbGetString(&query, QStringLiteral("comment"))};
        }
    } catch (const DbError&) {
    }
}

bool ModuleScripts::SendModuleCommand(int target, int code)
{
    // A target of zero or below, or one that is not connected, sends nothing; the false result
    // makes RunScript stop.
    if (target <= 0 || !m_services.modules.IsModuleConnected(target))
        return false;
    // The variables that the template names are made present, empty if they were not set.
    const QByteArray payload = BuildCommandData(Command(code).data, m_variables);
    common::ModulePacket packet(common::hubmodule::kHub, target, code,
                                common::hubpacket::kBaseLength + static_cast<int>(payload.size()));
    std::memcpy(packet.data() + common::hubpacket::kPayloadOffset, payload.constData(), payload.size());
    // The hub journals a failed send; the script goes on regardless.
    m_services.modules.SendPacket(packet);
    // Set only after a send; from then on, answers from any other source are dropped.
    m_askedModule = target;
    return true;
}

void ModuleScripts::RunScript(int number)
{
    // An unknown number gives an empty script: nothing runs except the debug lines.
    const QString text = Script(number).script;
    // Set by each PROGRESS; only a later SET of MESSAGE reads it, so before any wait the message
    // is always allowed.
    bool success = true;
    debugLine(QStringLiteral("Отрабатываем скрипт: ") + text);
    qsizetype pos = 0;
    while (pos < text.size()) {
        SkipBlanks(text, pos);
        if (pos >= text.size())
            break;
        const QString* keyword = nullptr;
        for (const QString* candidate : {&kSendCommand, &kProgress, &kSet}) {
            if (keywordAt(text, pos, *candidate)) {
                keyword = candidate;
                break;
            }
        }
        // Stepping one character at a time means a keyword inside a word still matches: "RESET"
        // runs as SET from its "S".
        if (!keyword) {
            ++pos;
            continue;
        }
        pos += keyword->size();
        SkipBlanks(text, pos);
        // The argument is taken from the first bracket anywhere ahead. With no closing bracket,
        // pos goes to the end and the loop finishes.
        const std::optional<QString> argument = readArgument(text, pos);
        if (argument && keyword == &kSendCommand) {
            int target = 0;
            int code = 0;
            // A malformed SENDCOMMAND argument is skipped and the script goes on. A failed send
            // returns at once, which also skips the closing debug line.
            if (parseSendCommand(*argument, target, code)) {
                debugLine(QStringLiteral("Шлем пакет: dest = %1; command = %2").arg(target).arg(code));
                if (!SendModuleCommand(target, code))
                    return;
            }
        } else if (argument && keyword == &kProgress) {
            // Variables are substituted before the fields are split, so a value that holds commas
            // or quotes changes the split.
            runProgress(SubstituteVariables(*argument, m_variables), success);
        } else if (argument) {
            runSet(SubstituteVariables(*argument, m_variables), success);
        }
        ++pos; // the character behind the closing bracket
    }
    debugLine(QStringLiteral("Закончили отработку скрипта: ") + text);
}

void ModuleScripts::runProgress(const QString& argument, bool& success)
{
    const QStringList fields = splitProgressFields(argument);
    // Fields in order: caption, timeout (default 60), success code, failure code, error text. A
    // missing text field reads as empty.
    success = ShowAccessProgress(fields.value(0), numberField(fields, 1, kDefaultTimeout), numberField(fields, 2, 0),
                                 numberField(fields, 3, 0), fields.value(4));
}

void ModuleScripts::runSet(const QString& argument, bool success)
{
    // The split is at the first comma only, so "MESSAGE, Paid, thanks" stores "Paid, thanks" under
    // MESSAGE.
    const qsizetype comma = argument.indexOf(QLatin1Char(','));
    if (comma < 0)
        return;
    QString name = argument.left(comma);
    while (!name.isEmpty() && name.back() == QLatin1Char(' '))
        name.chop(1);
    qsizetype valueStart = comma + 1;
    SkipBlanks(argument, valueStart);
    if (name.isEmpty())
        return;
    m_variables.Set(name, argument.mid(valueStart));
    // Variables are kept in upper case, so the name is compared in upper case. The message is
    // shown only when the last wait succeeded and the value is not empty.
    if (name.toUpper() == kMessage && success && !m_variables.Get(kMessage).isEmpty())
        message(m_variables.Get(kMessage));
}

bool ModuleScripts::ShowAccessProgress(const QString& caption, int timeout, int successCode, int failureCode,
                                       const QString& errorText)
{
    // A wait started inside another one takes over: the older window ends with
    // Abort and is freed once its own wait has returned.
    if (AccessProgressWait* older = m_current) {
        // m_current is cleared before Finish, so nothing routes to the older wait once it has been
        // told to end.
        m_current = nullptr;
        older->Finish(AccessResult::Abort);
    }
    debugLine(QStringLiteral("Поднимаем ProgressForm, тайм-аут: ") + QString::number(timeout));
    // The wait lives in this stack frame, and m_current points to it only while Run is on the
    // stack.
    AccessProgressWait wait(timeout, successCode, failureCode, errorText, m_services.tickMs);
    m_current = &wait;
    // Run blocks modally. Answers reach this wait from OnModuleAnswer through AnswerProgress and
    // m_current while it runs.
    const AccessResult result = wait.Run(m_services.ui.CreateView(wait, caption));
    // A nested wait may have taken m_current. Only this wait's own pointer is cleared, so the
    // newer wait stays reachable.
    if (m_current == &wait)
        m_current = nullptr;
    // Only Cancel shows a message: the ERROR variable if it is set, else the error text of the
    // PROGRESS call.
    if (result == AccessResult::Cancel) {
        const QString error = m_variables.Get(kError);
        message(error.isEmpty() ? errorText : error);
    }
    // The payment list is reopened and its result timer started after every wait, whatever the
    // result.
    m_services.paymentList->OpenList();
    m_services.paymentList->StartResultTimer();
    if (result == AccessResult::Ok)
        return true;
    debugLine(QStringLiteral("Убираем ProgressForm"));
    return false;
}

bool ModuleScripts::AnswerProgress(const unsigned char* packet, int length)
{
    if (!m_current || !packet || length < common::hubpacket::kBaseLength)
        return false;
    // The command word goes to the wait, and the wait's own result is passed back.
    return m_current->Answer(common::hubpacket::readInt32(packet, common::hubpacket::kCommandOffset));
}

QString ModuleScripts::OnModuleAnswer(const unsigned char* packet, int length)
{
    if (!packet || length < common::hubpacket::kCommandOffset + 4)
        return {};
    const int command = common::hubpacket::readInt32(packet, common::hubpacket::kCommandOffset);
    // Only the module asked answers, and only while the wait for it is open: a
    // card or an answer nobody asked for fills nothing and shows nothing.
    const int source = common::hubpacket::readInt32(packet, common::hubpacket::kSourceOffset);
    // A wait that has already finished, for example one ended by Abort, takes no more answers.
    const bool waiting = m_current && !m_current->Finished();
    if (!waiting || source != m_askedModule) {
        // The text returned here is for the caller to journal; an empty result means the answer
        // was taken.
        return QStringLiteral("Ответ %1 модуля с ID=%2 отброшен: ").arg(command).arg(source)
            + (waiting ? QStringLiteral("ждём ответа модуля с ID=%1").arg(m_askedModule)
                       : QStringLiteral("ответа никто не ждёт"));
    }
    // A card is journalled even outside debug mode, filled into the card port, and only then
    // handed to the wait.
    if (command == kSubscriberCard) {
        journalSubscriberCard(packet, length);
        m_services.subscriberCard->Fill(packet, length);
        AnswerProgress(packet, length);
        return {};
    }
    if (debug()) {
        // Texts are read within the received length and the first kAnswerTextArea bytes, and each
        // runs to the end of that area.
        const int area = std::min(length, kAnswerTextArea);
        auto text = [&](int offset) { return PacketText(packet, area, offset, kAnswerTextArea - offset); };
        debugLine(QStringLiteral("От абонента прилетело:") + QStringLiteral("\nЛицевой счет:") + text(kDebugAccountOffset)
                  + QStringLiteral("\nНомер телефона: ") + text(kDebugPhoneOffset) + QStringLiteral("\nТип клиента: ")
                  + text(kDebugClientTypeOffset) + QStringLiteral("\nИмя клиента: ") + text(kDebugNameOffset));
    }
    // Checked after the debug block, so a packet shorter than a header may still be traced before
    // it is silently dropped.
    if (length < common::hubpacket::kBaseLength)
        return {};
    const QString dataTemplate = Command(command).data;
    debugLine(QStringLiteral("Скрипт: ") + dataTemplate);
    std::vector<COMMAND_DATA> fields = ParseCommandData(dataTemplate);
    // If the packet cannot hold every field, no variable is set and the wait is not answered.
    if (!ReadCommandData(fields, packet, length))
        return {};
    QString summary = QStringLiteral("Разбор парсера: ");
    for (const COMMAND_DATA& field : fields) {
        // Unnamed fields are read but not stored; the summary still lists them with an empty name.
        if (!field.name.isEmpty())
            m_variables.Set(field.name, field.value);
        debugLine(QStringLiteral("%1 %2-%3 = %4").arg(field.name).arg(field.offset).arg(field.size).arg(field.value));
        summary += field.name + QStringLiteral(": ");
        if (!field.name.isEmpty())
            summary += field.value + QStringLiteral("; ");
    }
    debugLine(summary);
    // The wait is answered only after the variables are set, so whatever follows the wait sees
    // them.
    AnswerProgress(packet, length);
    return {};
}

void ModuleScripts::journalSubscriberCard(const unsigned char* packet, int length)
{
    // Bytes past the received length read as zero.
    std::vector<unsigned char> card(subscribercard::kLength, 0);
    std::memcpy(card.data(), packet, std::min(length, subscribercard::kLength));
    const unsigned char* bytes = card.data();
    auto text = [&](int offset, int size) { return PacketText(bytes, subscribercard::kLength, offset, size); };
    m_services.journal.Record(kRecordMessage, QStringLiteral("Уря!!! AAS_RETURN_CODE_BARCODE_OK"));
    m_services.journal.Record(kRecordMessage,
                              QStringLiteral("\nЛицевой счет:") + text(kDebugAccountOffset, subscribercard::kAccountSize)
                                  + QStringLiteral("\nНомер телефона: ") + text(kDebugPhoneOffset, subscribercard::kPhoneSize)
                                  + QStringLiteral("\nТип клиента: ")
                                  + text(subscribercard::kTypeOffset, subscribercard::kTypeSize));
    QString vendors = QStringLiteral("\nVendors ");
    for (int i = 0; i < subscribercard::kVendorCount; ++i) {
        // Each vendor record sits kVendorSize bytes after the one before it. It holds a 32-bit id,
        // a name, and three little-endian doubles.
        const int at = subscribercard::kVendorsOffset + i * subscribercard::kVendorSize;
        vendors += QStringLiteral("\n id=") + QString::number(common::hubpacket::readInt32(bytes, at)) + QStringLiteral(" name=")
            + text(at + subscribercard::kVendorNameOffset, subscribercard::kVendorNameSize) + QStringLiteral(" saldo")
            + floatText(PacketFloat64(bytes + at + subscribercard::kVendorChargesOffset)) + QStringLiteral(" pays")
            + floatText(PacketFloat64(bytes + at + subscribercard::kVendorPaymentsOffset)) + QStringLiteral(" feni")
            + floatText(PacketFloat64(bytes + at + subscribercard::kVendorPenaltyOffset));
    }
    m_services.journal.Record(kRecordMessage, vendors);
}

} // namespace workstation
