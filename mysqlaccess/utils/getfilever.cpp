/*
 * Reads a version resource kept in a named section of an ELF program file and splits it into
 * parallel name and value lists. ReadElfSection checks the ELF identification bytes, picks the 32-
 * or 64-bit header layout and hands over to findSection. findSection walks the section header
 * table, resolves each name through the section-name string table and returns the bytes of the
 * first section whose name matches exactly. LoadFromFile feeds those bytes to LoadFromResource,
 * which expects nul-terminated texts: a Translation marker, a text of 8 bytes, then name and value
 * pairs. GetValue searches the lists that LoadFromResource filled in step.
 */
#include "mysqlaccess/utils/getfilever.h"

#include "platform/files.h"
#include "platform/textencoding.h"

#include <QFileInfo>

#include <elf.h>

#include <array>
#include <cstring>
#include <optional>
#include <type_traits>

namespace {

const QByteArray kVersionSection = QByteArrayLiteral(".winzelk_version");
const QString kTranslation = QStringLiteral("Translation");
constexpr int kTranslationDigits = 8;
const QStringList kEntryNames{
    QStringLiteral("CompanyName"),  QStringLiteral("FileDescription"), QStringLiteral("FileVersion"),
    QStringLiteral("InternalName"), QStringLiteral("LegalCopyright"),  QStringLiteral("OriginalFilename"),
    QStringLiteral("ProductName"),  QStringLiteral("ProductVersion"),  QStringLiteral("ProductType"),
};
// A section name longer than this is not one we look for.
constexpr qint64 kMaxSectionName = 256;
// A section is read whole: a file that claims a larger one is no program of ours.
constexpr qint64 kMaxSectionBytes = qint64(64) << 20;

// A header of the file as the structure it is.
template<typename Header>
bool readAt(platform::FileReader& file, qint64 offset, Header& target)
{
    static_assert(std::is_trivially_copyable_v<Header>);
    const platform::FileBytes got = file.readAt(offset, qint64(sizeof target));
    // A short read fails instead of leaving part of the target unset, e.g. a 10-byte file asked
    // for a 64-byte header.
    if (got.size() != qsizetype(sizeof target))
        return false;
    // Copying the bytes instead of casting the buffer avoids reading a structure from memory that
    // may not be aligned for it.
    std::memcpy(&target, got.bytes().constData(), sizeof target);
    return true;
}

// A version entry's name or value: UTF-8 text only.
std::optional<QString> utf8Text(const platform::FileBytes& bytes)
{
    platform::DecodedText decoded = platform::decodeText(bytes, platform::TextEncoding::Utf8);
    if (!decoded.ok() || decoded.bom)
        return std::nullopt;
    return std::move(decoded.text);
}

// One section header in the form both ELF classes share.
struct Section {
    quint32 name = 0;
    quint32 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
};

// The header must declare entries of exactly sizeof(Shdr) bytes and a name-table index below the
// entry count, so a file with no sections (e_shnum 0) fails at once.
template<typename Ehdr, typename Shdr>
platform::FileBytes findSection(platform::FileReader& file, const QByteArray& sectionName)
{
    Ehdr header{};
    if (!readAt(file, 0, header) || header.e_shentsize != sizeof(Shdr) || header.e_shstrndx >= header.e_shnum)
        return {};
    const auto sectionAt = [&](quint32 index, Section& section) {
        Shdr raw{};
        if (!readAt(file, qint64(header.e_shoff) + qint64(index) * qint64(sizeof raw), raw))
            return false;
        section = {raw.sh_name, raw.sh_type, quint64(raw.sh_offset), quint64(raw.sh_size)};
        return true;
    };
    Section names;
    if (!sectionAt(header.e_shstrndx, names))
        return {};
    for (quint32 index = 0; index < header.e_shnum; ++index) {
        Section section;
        // Unreadable headers, sections that take no file space and name offsets outside the string
        // table are skipped.
        if (!sectionAt(index, section) || section.type == SHT_NOBITS || quint64(section.name) >= names.size)
            continue;
        // At most kMaxSectionName bytes are read, never past the table's end: a 100-byte table and
        // a name at offset 90 read 10 bytes.
        const qint64 nameBytes = qint64(std::min<quint64>(kMaxSectionName, names.size - section.name));
        const QByteArray name = file.readAt(qint64(names.offset + section.name), nameBytes).bytes();
        if (name.size() != nameBytes)
            continue;
        // qstrncmp stops at the first nul, so alone it would accept a name that merely begins with
        // sectionName. Requiring the first nul at exactly sectionName.size() makes the match
        // exact: for a wanted "abc", "abc\0…" passes, while "abcd\0" and a read with no nul
        // (indexOf -1) do not.
        if (qstrncmp(name.constData(), sectionName.constData(), uint(name.size())) != 0
            || name.indexOf('\0') != sectionName.size())
            continue;
        // Subtracting instead of adding offset and size keeps the check from wrapping: a 1000-byte
        // file with a 600-byte section needs an offset of at most 400. A matching section that
        // fails ends the search with nothing.
        if (section.size > quint64(file.size()) || section.offset > quint64(file.size()) - section.size
            || section.size > quint64(kMaxSectionBytes))
            return {};
        platform::FileBytes bytes = file.readAt(qint64(section.offset), qint64(section.size));
        if (bytes.size() != qsizetype(section.size))
            return {};
        return bytes;
    }
    return {};
}

} // namespace

platform::FileBytes ReadElfSection(const QString& fileName, const QByteArray& sectionName)
{
    // Only the file itself: a FIFO in its place would hold the program for ever. A
    // program file is read by seeking, whatever its size.
    platform::FileReader file(fileName, 0, platform::Oversize::ReadHead);
    if (!file.ok())
        return {};
    std::array<unsigned char, EI_NIDENT> ident{};
    // Only little-endian files pass, since headers are copied as they lie in the file; a class
    // byte other than 32 or 64 bits gives empty bytes.
    if (!readAt(file, 0, ident) || std::memcmp(ident.data(), ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB)
        return {};
    if (ident[EI_CLASS] == ELFCLASS64)
        return findSection<Elf64_Ehdr, Elf64_Shdr>(file, sectionName);
    if (ident[EI_CLASS] == ELFCLASS32)
        return findSection<Elf32_Ehdr, Elf32_Shdr>(file, sectionName);
    return {};
}

TGetVersionInfoFromFile::TGetVersionInfoFromFile(const QString& fileName)
{
    LoadFromFile(fileName);
}

void TGetVersionInfoFromFile::LoadFromFile(const QString& fileName)
{
    m_names.clear();
    m_values.clear();
    if (!QFileInfo::exists(fileName)) {
        m_fileName.clear();
        return;
    }
    m_fileName = fileName;
    LoadFromResource(ReadElfSection(fileName, kVersionSection));
}

void TGetVersionInfoFromFile::LoadFromResource(const platform::FileBytes& resource)
{
    m_names.clear();
    m_values.clear();
    // The resource is a run of nul-terminated texts, e.g. "Translation\0", an 8-byte text and
    // "\0", then pairs such as "ProductName\0<value>\0". Splitting leaves one empty piece after
    // the last terminator.
    QList<platform::FileBytes> texts = resource.split('\0');
    if (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast(); // after the last terminator
    // A nullopt from bad UTF-8 also differs from kTranslation, so such a resource is ignored
    // whole.
    if (texts.size() < 2 || utf8Text(texts[0]) != kTranslation || texts[1].size() != kTranslationDigits)
        return;
    const auto find = [&](const QString& name) -> const platform::FileBytes* {
        // Pairs start at index 2; a trailing name without a value is never compared.
        for (qsizetype k = 2; k + 1 < texts.size(); k += 2) {
            if (utf8Text(texts[k]).value_or(QString()).compare(name, Qt::CaseInsensitive) == 0)
                return &texts[k + 1];
        }
        return nullptr;
    };
    for (const QString& name : kEntryNames) {
        const platform::FileBytes* value = find(name);
        // A missing entry ends reading: entries already appended stay, and later names of
        // kEntryNames are not looked up. A value that is not UTF-8 does the same.
        if (!value)
            return;
        if (value->isEmpty())
            continue;
        const std::optional<QString> text = utf8Text(*value);
        if (!text)
            return;
        m_names.append(name);
        m_values.append(*text);
    }
}

QString TGetVersionInfoFromFile::GetValue(const QString& name) const
{
    // m_names and m_values are appended together, so index k of one belongs to index k of the
    // other.
    for (qsizetype k = 0; k < m_names.size(); ++k) {
        if (m_names[k].compare(name, Qt::CaseInsensitive) == 0)
            return m_values.value(k);
    }
    return {};
}
