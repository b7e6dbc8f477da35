#include "platform/inifile.h"

#include "platform/files.h"
#include "platform/linebreaks.h"
#include "platform/replacingfile.h"

#include <QFile>
#include <QHash>

#include <cctype>
#include <ctime>
#include <optional>
#include <sys/stat.h>

namespace platform {
namespace {

constexpr mode_t kNewFileMode = 0644;
// Far above any settings file; a larger one is no settings file.
constexpr qint64 kMaxFileBytes = qint64(4) << 20;
constexpr mode_t kOwnerOnlyMask = 0700;
constexpr qint64 kNsPerSecond = 1'000'000'000;
// The end of a line this class makes; a line read keeps its own.
constexpr char kLineEnd[] = "\r\n";
// The UTF-8 byte order mark editors put at the start of a file they save.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}

// A file changed this recently may change again within the same tick of the file
// system's clock, its stamp staying the same: its lines are not kept. A tick of
// the kernel's coarse clock is at most 10 ms; file times in whole seconds (FAT's
// are in two) may stand for anything within them.
bool settled(qint64 modifiedNs, qint64 nowNs)
{
    constexpr qint64 kFineTimes = 50'000'000;
    constexpr qint64 kWholeSeconds = 2 * kNsPerSecond + 1;
    return nowNs - modifiedNs >= (modifiedNs % kNsPerSecond == 0 ? kWholeSeconds : kFineTimes);
}

QByteArray trimmed(const QByteArray& bytes)
{
    return bytes.trimmed();
}

// What ends a line as read: "\r\n", "\n", "\r" or nothing.
QByteArray lineEndOf(const QByteArray& line)
{
    return lineEnd(line).toByteArray();
}

// A mark at the start of the file stands as a line of its own, which no read
// takes for a section or a key (it would hide the first section) and every write
// stores back as it was.
void splitOffByteOrderMark(std::vector<QByteArray>& lines)
{
    if (lines.empty() || !lines.front().startsWith(kByteOrderMark))
        return;
    const QByteArray rest = lines.front().mid(qsizetype(sizeof kByteOrderMark) - 1);
    lines.front() = kByteOrderMark;
    if (!rest.isEmpty())
        lines.insert(lines.begin() + 1, rest);
}

// Only the file's first line can be the mark split off on reading; the same bytes
// further down are an ordinary line, which a following line must not be joined to.
bool isLeadingByteOrderMark(const std::vector<QByteArray>& lines, qsizetype at)
{
    return at == 0 && !lines.empty() && lines.front() == kByteOrderMark;
}

// The file's bytes when it is the regular file expected and 8-bit text. A file
// saved as UTF-16 (a Windows editor's "Unicode", with its byte order mark) would
// read as no section at all, and a write would add 8-bit lines after its text.
SmallFileRead readSettingsBytes(const QString& path)
{
    SmallFileRead read = readSmallFile(path, kMaxFileBytes);
    if (read.ok() && (read.content.bytes().startsWith("\xFF\xFE") || read.content.bytes().startsWith("\xFE\xFF"))) {
        read.refusal = {FileRefusal::WideText};
        read.error = read.refusal.text();
        read.content = {};
    }
    return read;
}

bool isComment(const QByteArray& line)
{
    return line.startsWith(';');
}

// "[name]" with optional blanks; the name trimmed.
std::optional<QByteArray> sectionOf(const QByteArray& line)
{
    const QByteArray t = trimmed(line);
    if (t.size() < 2 || t.front() != '[')
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

struct KeyValue {
    QByteArray key;
    QByteArray value;
};

std::optional<KeyValue> keyValueOf(const QByteArray& line)
{
    if (isComment(line))
        return std::nullopt;
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0)
        return std::nullopt;
    KeyValue kv{line.left(eq).trimmed(), line.mid(eq + 1).trimmed()};
    if (kv.key.isEmpty())
        return std::nullopt;
    if (kv.value.size() >= 2 && kv.value.front() == '"' && kv.value.back() == '"')
        kv.value = kv.value.mid(1, kv.value.size() - 2);
    return kv;
}

// A line break would start a line of its own (another key, another section), a
// '=' in a key or ']' in a section name would be read back as something else.
bool writable(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    const auto hasBreak = [](const QByteArray& b) { return b.contains('\n') || b.contains('\r'); };
    const QByteArray k = key.trimmed();
    const QByteArray sec = section.trimmed();
    return !hasBreak(section) && !hasBreak(key) && !hasBreak(value) && !sec.isEmpty() && !sec.contains(']') && !k.isEmpty()
        && !k.contains('=') && !k.startsWith(';') && !k.startsWith('[');
}

// Stored names are read trimmed, so the name asked for is trimmed the same way:
// a name written with blanks around it is found again.
QString lookupName(const QString& name)
{
    // The blanks QByteArray::trimmed() takes off, and no others.
    const auto blank = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && blank(name[begin]))
        ++begin;
    while (end > begin && blank(name[end - 1]))
        --end;
    return name.sliced(begin, end - begin);
}

// How the file's bytes are text: in its code page, or UTF-8 throughout where the
// file starts with UTF-8's byte order mark (an editor saved it so).
struct TextForm {
    CodePage codePage;
    bool utf8 = false;

    TextForm(const std::vector<QByteArray>& lines, CodePage page)
        : codePage(page)
        , utf8(isLeadingByteOrderMark(lines, 0))
    {
    }
    QString decode(QByteArrayView bytes) const { return utf8 ? QString::fromUtf8(bytes) : toUnicode(bytes, codePage); }
    QByteArray encode(QStringView text) const { return utf8 ? text.toUtf8() : fromUnicode(text, codePage); }
};

// Names compare as text, so letters beyond ASCII ("[Настройки]") ignore case too.
bool sameName(const QByteArray& stored, const QString& soughtName, const TextForm& form)
{
    return form.decode(stored).compare(soughtName, Qt::CaseInsensitive) == 0;
}

// Where a section's lines are: header index and one past its last key line.
struct SectionSpan {
    qsizetype header = -1;
    qsizetype end = -1; // index after the last non-blank line of the section
};

SectionSpan findSection(const std::vector<QByteArray>& lines, const QString& section, const TextForm& form)
{
    SectionSpan span;
    const QString soughtName = lookupName(section);
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const auto name = sectionOf(lines[i]);
        if (!name)
            continue;
        if (span.header >= 0)
            break;
        if (sameName(*name, soughtName, form)) {
            span.header = i;
            span.end = i + 1;
        }
    }
    if (span.header < 0)
        return span;
    for (qsizetype i = span.header + 1; i < qsizetype(lines.size()); ++i) {
        if (sectionOf(lines[i]))
            break;
        if (!lines[i].trimmed().isEmpty())
            span.end = i + 1;
    }
    return span;
}

qsizetype findKey(const std::vector<QByteArray>& lines, const SectionSpan& span, const QString& key, const TextForm& form)
{
    if (span.header < 0)
        return -1;
    const QString soughtName = lookupName(key);
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        const auto kv = keyValueOf(lines[i]);
        if (kv && sameName(kv->key, soughtName, form))
            return i;
    }
    return -1;
}

struct ParsedInteger {
    long long value = 0;
    // What follows the number: nothing, or a remark (" ; seconds") that people
    // write after a number and that the old reader of these files passed over.
    QByteArray remark;
};

std::optional<ParsedInteger> parseIntegerWithRemark(const QByteArray& text)
{
    QByteArray t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (t.front() == '+' || t.front() == '-') {
        negative = t.front() == '-';
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith("0x") || t.startsWith("0X")) {
        base = 16;
        t = t.mid(2);
    } else if (t.startsWith('$')) {
        base = 16;
        t = t.mid(1);
    }
    qsizetype digits = 0;
    while (digits < t.size()
           && (base == 10 ? (t[digits] >= '0' && t[digits] <= '9') : std::isxdigit(static_cast<unsigned char>(t[digits]))))
        ++digits;
    const QByteArray remark = t.mid(digits);
    // "1 2", "1.5", "12abc" are no number with a remark: they read as the default.
    if (digits == 0 || !(remark.isEmpty() || remark.trimmed().startsWith(';')))
        return std::nullopt;
    bool ok = false;
    const long long value = t.left(digits).toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    return ParsedInteger{negative ? -value : value, remark};
}

std::optional<long long> parseInteger(const QByteArray& text)
{
    const auto parsed = parseIntegerWithRemark(text);
    return parsed ? std::optional(parsed->value) : std::nullopt;
}

} // namespace

// For each section name (the first section of that name; case folded), its keys'
// values (the first of each key) and its key names as first written.
struct IniFile::Index {
    struct Section {
        QHash<QString, QByteArray> values;
        QStringList keyNames;
    };
    QHash<QString, Section> sections;
    QStringList sectionNames;
    TextForm form;

    static QString folded(const QString& name) { return lookupName(name).toCaseFolded(); }

    Index(const std::vector<QByteArray>& lines, CodePage codePage)
        : form(lines, codePage)
    {
        Section* current = nullptr;
        for (const QByteArray& line : lines) {
            if (const auto name = sectionOf(line)) {
                const QString text = form.decode(*name);
                const QString key = text.toCaseFolded();
                // Keys of a later section of the same name are never read.
                current = sections.contains(key) ? nullptr : &sections[key];
                if (current)
                    sectionNames << text;
                continue;
            }
            const auto kv = current ? keyValueOf(line) : std::nullopt;
            if (!kv)
                continue;
            const QString name = form.decode(kv->key);
            const QString key = name.toCaseFolded();
            if (current->values.contains(key))
                continue;
            current->values.insert(key, kv->value);
            current->keyNames << name;
        }
    }

    const Section* section(const QString& name) const
    {
        const auto found = sections.constFind(folded(name));
        return found == sections.constEnd() ? nullptr : &*found;
    }
};

IniFile::IniFile(QString path, CodePage codePage, SharedLines* shared)
    : m_path(std::move(path))
    , m_codePage(codePage)
    , m_shared(shared)
{
}

bool IniFile::exists() const
{
    return QFile::exists(m_path);
}

std::optional<IniFile::Stamp> IniFile::stampNow(const QString& path, qint64& nowNs)
{
    struct stat st {};
    timespec now{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return std::nullopt;
    nowNs = nanoseconds(now);
    return Stamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

std::optional<std::vector<QByteArray>> IniFile::readLines() const
{
    if (m_pending)
        return *m_pending;
    // Stamped before it is read: a change while it is read gives another stamp
    // next time, so the lines kept are never older than their stamp.
    qint64 nowNs = 0;
    const std::optional<Stamp> stamp = stampNow(m_path, nowNs);
    if (stamp && m_snapshot && m_snapshot->stamp == *stamp)
        return *m_snapshot->lines;
    m_snapshot.reset();
    m_currentForReadOnce = false;
    if (stamp && m_shared) {
        if (Lines kept = m_shared->find(*stamp)) {
            m_snapshot = Snapshot{*stamp, kept, nullptr};
            return *kept;
        }
    }
    std::vector<QByteArray> lines;
    // Only the regular file itself: a FIFO would hang the program, a link would
    // be replaced by the first write.
    const SmallFileRead read = readSettingsBytes(m_path);
    if (read.missing)
        return lines;
    if (!read.ok())
        return std::nullopt;
    // Each line with its own end, so that the lines no write touches are stored
    // back byte for byte.
    const QByteArray& all = read.content.bytes();
    for (const QByteArrayView line : linesWithEnds(all))
        lines.push_back(line.toByteArray());
    splitOffByteOrderMark(lines);
    if (stamp && settled(stamp->modifiedNs, nowNs)) {
        m_snapshot = Snapshot{*stamp, std::make_shared<const std::vector<QByteArray>>(lines), nullptr};
        if (m_shared)
            m_shared->keep(*stamp, m_snapshot->lines);
    }
    return lines;
}

IniFile::Lines IniFile::SharedLines::find(const Stamp& stamp)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_byFile.find({stamp.device, stamp.inode});
    if (found == m_byFile.end() || !(found->second.first == stamp))
        return nullptr;
    return found->second.second.lock();
}

void IniFile::SharedLines::keep(const Stamp& stamp, const Lines& lines)
{
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_byFile, [](const auto& entry) { return entry.second.second.expired(); });
    m_byFile[{stamp.device, stamp.inode}] = {stamp, lines};
}

std::vector<QByteArray> IniFile::loadLines() const
{
    return readLines().value_or(std::vector<QByteArray>());
}

std::shared_ptr<const IniFile::Index> IniFile::index() const
{
    // A read of one key asks only whether the lines kept are still the file's:
    // copying them all for every key cost more than the lookup.
    if (!m_pending && m_snapshot) {
        qint64 nowNs = 0;
        std::optional<Stamp> stamp;
        if (!m_currentForReadOnce)
            stamp = stampNow(m_path, nowNs);
        if (m_currentForReadOnce || (stamp && m_snapshot->stamp == *stamp)) {
            m_currentForReadOnce = m_readOnce > 0;
            if (!m_snapshot->index)
                m_snapshot->index = std::make_shared<const Index>(*m_snapshot->lines, m_codePage);
            return m_snapshot->index;
        }
    }
    const std::vector<QByteArray> lines = loadLines();
    if (m_pending || !m_snapshot)
        return std::make_shared<const Index>(lines, m_codePage);
    m_currentForReadOnce = m_readOnce > 0;
    if (!m_snapshot->index)
        m_snapshot->index = std::make_shared<const Index>(lines, m_codePage);
    return m_snapshot->index;
}

Refusal IniFile::refusal() const
{
    // Lines read (or kept) are no refusal; only a read that failed is asked why.
    if (readLines())
        return {};
    return readSettingsBytes(m_path).refusal;
}

Outcome IniFile::unreadable() const
{
    const Refusal why = refusal();
    return Outcome::failed(why ? why.text() : QStringLiteral("cannot be read"));
}

Outcome IniFile::storeLines(const std::vector<QByteArray>& lines)
{
    if (m_pending) {
        if (!*m_pending)
            return unreadable();
        *m_pending = lines;
        return {};
    }
    QByteArray content;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        content += lines[i];
        // A last line that had no end gets one when a line follows it now.
        if (lineEnd(lines[i]).isEmpty() && !isLeadingByteOrderMark(lines, i) && i + 1 < qsizetype(lines.size()))
            content += kLineEnd;
    }
    // The rewrite keeps the permissions the file has, so it never opens up a file
    // someone has closed.
    mode_t mode = kNewFileMode;
    struct stat st {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0)
        mode = st.st_mode & 07777;
    if (m_ownerOnly)
        mode &= kOwnerOnlyMask;
    m_snapshot.reset();
    m_currentForReadOnce = false;
    return replaceFile(m_path, content, mode);
}

IniFile::ReadOnce::ReadOnce(const IniFile& file)
    : m_file(file)
{
    ++m_file.m_readOnce;
}

IniFile::ReadOnce::~ReadOnce()
{
    if (--m_file.m_readOnce == 0)
        m_file.m_currentForReadOnce = false;
}

void IniFile::beginUpdate()
{
    if (m_pending)
        return;
    m_pending = readLines();
    m_pendingFrom = m_pending->value_or(std::vector<QByteArray>());
}

bool IniFile::updateChanges() const
{
    return m_pending && *m_pending && **m_pending != m_pendingFrom;
}

Outcome IniFile::endUpdate()
{
    if (!m_pending)
        return {};
    const bool changes = updateChanges();
    const auto lines = std::move(*m_pending);
    m_pending.reset();
    m_pendingFrom.clear();
    if (!lines)
        return unreadable();
    // Nothing to store: no rewrite that could fail on a full disk, cut a hard link
    // or change the file's owner or mode.
    if (!changes)
        return {};
    return storeLines(*lines);
}

std::optional<QByteArray> IniFile::lookup(const QString& section, const QString& key) const
{
    const auto all = index();
    const Index::Section* found = all->section(section);
    if (!found)
        return std::nullopt;
    const auto value = found->values.constFind(Index::folded(key));
    if (value == found->values.constEnd())
        return std::nullopt;
    return *value;
}

QByteArray IniFile::readBytes(const QString& section, const QString& key, const QByteArray& defaultValue) const
{
    return lookup(section, key).value_or(defaultValue);
}

QString IniFile::decode(QByteArrayView bytes, CodePage codePage) const
{
    // The index is held while its form is used: a file changed since drops the cached one.
    const auto all = index();
    return all->form.utf8 ? all->form.decode(bytes) : toUnicode(bytes, codePage);
}

QByteArray IniFile::encode(QStringView text, CodePage codePage) const
{
    const auto all = index();
    return all->form.utf8 ? all->form.encode(text) : fromUnicode(text, codePage);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const auto value = lookup(section, key);
    return value ? decode(*value, m_codePage) : defaultValue;
}

long long IniFile::readInteger(const QString& section, const QString& key, long long defaultValue) const
{
    const auto value = lookup(section, key);
    return value ? parseInteger(*value).value_or(defaultValue) : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString& section) const
{
    return !keyNames(section).isEmpty();
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return lookup(section, key).has_value();
}

QStringList IniFile::sectionNames() const
{
    return index()->sectionNames;
}

QStringList IniFile::keyNames(const QString& section) const
{
    const auto all = index();
    const Index::Section* found = all->section(section);
    return found ? found->keyNames : QStringList();
}

Outcome IniFile::writeBytes(const QString& section, const QString& key, const QByteArray& value)
{
    return writeValue(section, key, value, [&value](const QByteArray& stored) { return stored == value; });
}

Outcome IniFile::writeValue(const QString& section, const QString& key, const QByteArray& value,
                            const std::function<bool(const QByteArray&)>& storedMeansValue, bool keepRemark)
{
    auto read = readLines();
    if (!read)
        return unreadable(); // never replace a file that could not be read
    auto& lines = *read;
    const TextForm form(lines, m_codePage);
    const QByteArray sectionBytes = form.encode(section);
    const QByteArray keyBytes = form.encode(key);
    if (!writable(sectionBytes, keyBytes, value))
        return Outcome::failed(QStringLiteral("[%1] %2: the name or value would not read back as written").arg(section, key));
    const QByteArray line = keyBytes + '=' + value + kLineEnd;
    const auto span = findSection(lines, section, form);
    if (span.header < 0) {
        if (!lines.empty() && !lines.back().trimmed().isEmpty() && !isLeadingByteOrderMark(lines, qsizetype(lines.size()) - 1))
            lines.emplace_back(kLineEnd);
        lines.push_back('[' + sectionBytes + ']' + kLineEnd);
        lines.push_back(line);
    } else if (const qsizetype at = findKey(lines, span, key, form); at >= 0) {
        // A value that reads as the one written keeps its text ("030" for 30, its quotes, its blanks).
        const KeyValue stored = *keyValueOf(lines[at]);
        if (storedMeansValue(stored.value))
            return {}; // nothing to store
        // A number's remark stays with the new number.
        const auto number = keepRemark ? parseIntegerWithRemark(stored.value) : std::nullopt;
        lines[at] = stored.key + '=' + value + (number ? number->remark : QByteArray()) + lineEndOf(lines[at]);
    } else {
        lines.insert(lines.begin() + span.end, line);
    }
    return storeLines(lines);
}

Outcome IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    return writeValue(section, key, encode(value, m_codePage),
                      [this, &value](const QByteArray& stored) { return decode(stored, m_codePage) == value; });
}

Outcome IniFile::writeInteger(const QString& section, const QString& key, long long value)
{
    return writeValue(
        section, key, QByteArray::number(value), [value](const QByteArray& stored) { return parseInteger(stored) == value; },
        true);
}

Outcome IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeValue(
        section, key, value ? "1" : "0",
        [value](const QByteArray& stored) {
            const std::optional<long long> number = parseInteger(stored);
            return number && (*number != 0) == value;
        },
        true);
}

Outcome IniFile::deleteKey(const QString& section, const QString& key)
{
    auto read = readLines();
    if (!read)
        return unreadable(); // never replace a file that could not be read
    auto& lines = *read;
    const TextForm form(lines, m_codePage);
    const qsizetype at = findKey(lines, findSection(lines, section, form), key, form);
    if (at < 0)
        return {};
    lines.erase(lines.begin() + at);
    return storeLines(lines);
}

Outcome IniFile::eraseSection(const QString& section)
{
    auto read = readLines();
    if (!read)
        return unreadable(); // never replace a file that could not be read
    auto& lines = *read;
    const auto span = findSection(lines, section, TextForm(lines, m_codePage));
    if (span.header < 0)
        return {};
    qsizetype end = span.end;
    while (end < qsizetype(lines.size()) && !sectionOf(lines[end]) && lines[end].trimmed().isEmpty())
        ++end;
    lines.erase(lines.begin() + span.header, lines.begin() + end);
    return storeLines(lines);
}

} // namespace platform
