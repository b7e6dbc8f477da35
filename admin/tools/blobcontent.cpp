/*
 * Holds one field value's bytes in Content and moves them between a dataset field, files, an
 * outside tool and text or hex views. LoadFromField fills Content and WriteToField writes it back;
 * edits in between pass through TextPage, EditorRefusal and TakePageText, or through LoadFromFile
 * and TakeFileText. Text is decoded and encoded in the column's character set when the field is
 * ftMemo of a TMySQLDatasetBase, and as UTF-8 otherwise. OpenWith writes a temporary copy and sets
 * ToolStarted, and ReadToolResult reads that copy back. Failures are thrown as Exception.
 */
#include "admin/tools/blobcontent.h"

#include "admin/shell/executefile.h"
#include "admin/shell/extools.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dataset/dataset.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/utils/fileutils.h"
#include "platform/files.h"
#include "platform/textencoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace quarim {

using namespace mysqlaccess;

namespace {

constexpr qint64 kKiB = 1024;
// SizeText compares with strict '>', so exactly 1024 bytes still shows as "1024 bytes".
constexpr qint64 kMiB = 1048576;
// Tab stop width used by NormalViewText.
constexpr int kTabWidth = 8;
// Bytes per line of HexViewText.
constexpr int kHexLine = 16;

// Only these two types are read through a blob stream; for any other type LoadFromField leaves
// Content empty.
bool holdsBytes(const TField* field)
{
    return field->DataType() == ftBlob || field->DataType() == ftMemo;
}

// An empty name or one that is not a folder gives an empty string, so ExecuteFile is given no
// working folder.
QString existingFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

// A file name as one argument of a parameter text split like a command line.
QString quotedArgument(const QString& name)
{
    // Only names with a space are quoted, e.g. /tmp/a b.png becomes "/tmp/a b.png" in quotes;
    // other names pass bare.
    return name.contains(u' ') ? u'"' + name + u'"' : name;
}

} // namespace

// A null or inactive dataset yields nullptr, and every caller then does nothing or returns false.
TField* BlobContent::FindField(TDataSet* dataSet, const QString& fieldName)
{
    return dataSet && dataSet->Active() ? dataSet->FindField(fieldName) : nullptr;
}

bool BlobContent::LoadFromField(TDataSet* dataSet, const QString& fieldName)
{
    // Cleared before the lookup, so a failed lookup leaves Content empty as well as returning
    // false.
    Content.clear();
    TField* field = FindField(dataSet, fieldName);
    if (!field)
        return false;
    // Reset so that ReadToolResult cannot read back a temporary file made for an earlier value.
    ToolStarted = false;
    TempFileName.clear();
    if (holdsBytes(field)) {
        std::unique_ptr<TStream> stream = dataSet->CreateBlobStream(field, bmRead);
        Content.resize(stream->Size());
        // Shrunk to the count actually read, so a short read leaves no zero bytes at the end.
        Content.resize(stream->Read(Content.data(), Content.size()));
    }
    return true;
}

void BlobContent::WriteToField(TDataSet* dataSet, const QString& fieldName) const
{
    TField* field = FindField(dataSet, fieldName);
    if (!field)
        return;
    // An unchanged non-empty value is not written, so the dataset is not put into edit state for
    // nothing; empty Content skips this check.
    if (QByteArray held; !Content.isEmpty() && dataSet->GetRawFieldData(field, &held) && held == Content)
        return;
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    // Empty Content clears the field instead of writing zero bytes.
    if (Content.isEmpty()) {
        field->Clear();
        return;
    }
    std::unique_ptr<TStream> stream = dataSet->CreateBlobStream(field, bmWrite);
    stream->Write(Content.constData(), Content.size());
}

void BlobContent::CheckShownWhole(TDataSet* dataSet, const QString& fieldName) const
{
    TField* field = FindField(dataSet, fieldName);
    auto* rows = dynamic_cast<TMySQLDatasetBase*>(dataSet);
    // Nothing to check unless Content has a '?' and the dataset says its shown text may hide
    // characters.
    if (!field || !rows || !Content.contains('?') || !rows->ShownTextMayHideCharacters(field))
        return;
    QString reason;
    const qint64 row = rows->RecNo();
    // Stored text is asked for only for a browsed, non-null row; on failure reason may say why.
    const std::optional<QString> stored
        = row >= 0 && dataSet->State() == dsBrowse && !field->IsNull() ? rows->StoredText(row, field, reason) : std::nullopt;
    // The row read again shows these very bytes; each character the set lacks
    // would have added a '?' to them.
    QByteArray held;
    if (stored && dataSet->GetRawFieldData(field, &held) && held == Content && stored->count(u'?') == Content.count('?'))
        return;
    // The message names the connection's character set and, when reason is set, adds it in
    // parentheses.
    throw Exception(QStringLiteral("%1 is shown in the connection's character set %2, which shows a character it lacks "
                                   "as '?', and the text cannot be read again as its table holds it%3: nothing was handed "
                                   "out. Open the connection with the character set utf8mb4 to take it whole.")
                        .arg(fieldName, rows->Server() ? rows->Server()->CharacterSet() : QString(),
                             reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')')));
}

bool BlobContent::OpenWith(const TExTool& tool)
{
    // "*.ext" means opening by file association; mid(1) turns "*.png" into ".png" for the
    // temporary file.
    const bool byAssociation = tool.ExecPath.startsWith(QLatin1String("*."));
    // A named tool must exist as a file; otherwise nothing is written.
    if (!byAssociation && !QFileInfo(tool.ExecPath).isFile())
        return false;
    std::unique_ptr<QTemporaryFile> copy = GetTempFile(byAssociation ? tool.ExecPath.mid(1) : QString());
    if (!copy)
        return false;
    // Kept after close so the tool can open it and ReadToolResult can read it back.
    copy->setAutoRemove(false);
    // On a short write or failed flush TempFileName stays empty and ToolStarted stays false.
    if (copy->write(Content) != Content.size() || !copy->flush())
        return false;
    TempFileName = copy->fileName();
    copy->close();
    const QString folder = existingFolder(tool.WorkPath);
    if (byAssociation)
        ExecuteFile(TempFileName, QString(), folder);
    else
        ExecuteFile(tool.ExecPath, quotedArgument(TempFileName), folder);
    // Set only after the launch request, so ReadToolResult reads nothing until then.
    ToolStarted = true;
    return true;
}

void BlobContent::LoadFromFile(const QString& fileName)
{
    // Reading is capped at kMaxFileBytes; on either throw Content keeps its old bytes, since it is
    // assigned last.
    platform::SmallFileRead read = platform::readSmallFile(fileName, kMaxFileBytes);
    if (read.missing)
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, platform::systemErrorText(ENOENT)));
    if (!read.ok())
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, read.error));
    // A BLOB holds the file's own bytes; they become text only as the view decodes them.
    Content = read.content.bytes();
}

bool BlobContent::ReadToolResult()
{
    struct stat named {};
    // lstat looks at the name itself; when nothing by that name exists, false is returned and
    // Content is kept.
    if (!ToolStarted || TempFileName.isEmpty() || ::lstat(QFile::encodeName(TempFileName).constData(), &named) != 0)
        return false;
    LoadFromFile(TempFileName);
    return true;
}

namespace {

// The dataset that knows the column's character set; none for a memory table.
const TMySQLDatasetBase* textColumnOf(TDataSet* dataSet, const QString& fieldName, TField*& field)
{
    // field is set even when nullptr is returned; only an ftMemo field of a TMySQLDatasetBase
    // yields a dataset.
    field = BlobContent::FindField(dataSet, fieldName);
    if (!field || field->DataType() != ftMemo)
        return nullptr;
    return dynamic_cast<const TMySQLDatasetBase*>(dataSet);
}

} // namespace

bool BlobContent::TakeFileText(platform::UiService& ui, TDataSet* dataSet, const QString& fieldName, const QString& fileName)
{
    TField* field = nullptr;
    // With no text column the loaded bytes are kept as they are.
    if (!textColumnOf(dataSet, fieldName, field))
        return true;
    const std::optional<platform::DecodedText> text = platform::decodeAsking(ui, kBlobCaption, fileName, Content);
    // The user declined to choose an encoding; Content keeps the file's raw bytes.
    if (!text)
        return false;
    SetContentText(dataSet, fieldName, text->text);
    return true;
}

namespace {

QString textOf(TDataSet* dataSet, const QString& fieldName, const QByteArray& bytes)
{
    TField* field = nullptr;
    // Decoded with the column's own information; otherwise, or without it, as UTF-8.
    if (const TMySQLDatasetBase* columns = textColumnOf(dataSet, fieldName, field))
        if (const TFieldInfo* info = columns->FieldInfoOf(field))
            return columns->DecodeValue(*info, bytes);
    return QString::fromUtf8(bytes);
}

QByteArray bytesOf(TDataSet* dataSet, const QString& fieldName, const QString& text)
{
    TField* field = nullptr;
    if (const TMySQLDatasetBase* columns = textColumnOf(dataSet, fieldName, field))
        return columns->EncodeText(field, text);
    return text.toUtf8();
}

QString setName(TDataSet* dataSet, const QString& fieldName)
{
    TField* field = nullptr;
    return textColumnOf(dataSet, fieldName, field) ? QStringLiteral("the column's character set") : QStringLiteral("UTF-8");
}

template<typename Sequence>
qsizetype firstDifference(const Sequence& a, const Sequence& b)
{
    // Index of the first unequal element, or the shorter length when one is a prefix: "abd"
    // against "abc" gives 2, "ab" against "abc" gives 2.
    return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
}

// A character as a person finds it: its code and line.
QString characterAt(const QString& text, qsizetype at)
{
    char32_t code = at < text.size() ? text[at].unicode() : 0;
    if (at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(text[at], text[at + 1]);
    return QStringLiteral("U+%1 at line %2")
        .arg(QString::number(code, 16).toUpper().rightJustified(4, u'0'))
        .arg(QStringView(text).left(at).count(u'\n') + 1);
}

QString withLineBreaks(QString text, bool crlf)
{
    // Restores the CRLF breaks that TextPage folded to LF.
    if (crlf)
        text.replace(u'\n', QLatin1String("\r\n"));
    return text;
}

} // namespace

BlobContent::PageText BlobContent::TextPage(TDataSet* dataSet, const QString& fieldName) const
{
    PageText page;
    page.text = textOf(dataSet, fieldName, Content);
    const QByteArray back = bytesOf(dataSet, fieldName, page.text);
    // The bytes must survive decoding and encoding again unchanged, or the page is refused and
    // shows no text.
    if (back != Content) {
        const qsizetype at = firstDifference(Content, back);
        // at equal to Content.size() means Content is a prefix of the round trip, so its last
        // character was cut.
        page.refusal = at < Content.size()
            ? QStringLiteral("Byte 0x%1 at offset %2 is no text of %3")
                  .arg(QString::asprintf("%02X", static_cast<unsigned char>(Content.at(at))))
                  .arg(at)
                  .arg(setName(dataSet, fieldName))
            : QStringLiteral("The value ends inside a character of %1").arg(setName(dataSet, fieldName));
        page.text.clear();
        return page;
    }
    const qsizetype breaks = page.text.count(QLatin1String("\r\n"));
    // CRLF only when every '\r' and '\n' is in a pair: "a\r\nb\r\n" counts 2 of each and folds,
    // "a\r\nb\n" has 2 '\n' for 1 pair and stays.
    page.crlf = breaks > 0 && page.text.count(u'\r') == breaks && page.text.count(u'\n') == breaks;
    if (page.crlf)
        page.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return page;
}

QString BlobContent::EditorRefusal(TDataSet* dataSet, const QString& fieldName, const PageText& page,
                                   const QString& editorText) const
{
    // The editor's text, with breaks restored, must encode to exactly Content; otherwise its first
    // differing character is named.
    if (bytesOf(dataSet, fieldName, withLineBreaks(editorText, page.crlf)) == Content)
        return {};
    return QStringLiteral("The text's character %1 would not come back from the editor as it is")
        .arg(characterAt(page.text, firstDifference(page.text, editorText)));
}

void BlobContent::TakePageText(TDataSet* dataSet, const QString& fieldName, const QString& edited, bool crlf)
{
    const QString text = withLineBreaks(edited, crlf);
    QByteArray bytes = bytesOf(dataSet, fieldName, text);
    const QString back = textOf(dataSet, fieldName, bytes);
    // Checked before Content is assigned, so a refused character leaves the field's bytes
    // unchanged.
    if (back != text)
        throw Exception(QStringLiteral("The character %1 cannot be stored in %2; the field is left as it was.")
                            .arg(characterAt(text, firstDifference(text, back)), setName(dataSet, fieldName)));
    Content = std::move(bytes);
}

QString BlobContent::GeneralViewText(TDataSet* dataSet, const QString& fieldName, bool hex) const
{
    // Only the first kViewedBytes are shown; more adds a note with both sizes.
    const QByteArray shown = Content.left(kViewedBytes);
    const QString more = Content.size() > shown.size()
        ? QStringLiteral("\n(the first %1 of %2 are shown)").arg(SizeText(shown.size()), SizeText(Content.size()))
        : QString();
    if (hex)
        return HexViewText(shown) + more;
    TField* field = nullptr;
    const TMySQLDatasetBase* columns = textColumnOf(dataSet, fieldName, field);
    const TFieldInfo* info = columns ? columns->FieldInfoOf(field) : nullptr;
    if (info)
        return NormalViewText(columns->DecodeValue(*info, shown)) + more;
    // A BLOB that holds UTF-8 text shows it (the view's end may cut a character);
    // other bytes one character each.
    constexpr qsizetype kLongestCharacter = 4;
    // A cut view may split a UTF-8 character of up to 4 bytes, so up to 3 trailing bytes are
    // dropped in turn; when nothing was cut, one try. Two bytes of a three-byte character at the
    // end fail at cuts 0 and 1 and decode at cut 2.
    for (qsizetype cut = 0; cut < (more.isEmpty() ? 1 : kLongestCharacter); ++cut) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(QByteArrayView(shown).chopped(std::min(cut, shown.size())));
        if (!utf8.hasError())
            return NormalViewText(text) + more;
    }
    // Not UTF-8: each byte shows as one Latin-1 character.
    return NormalViewText(QString::fromLatin1(shown)) + more;
}

void BlobContent::SetContentText(TDataSet* dataSet, const QString& fieldName, const QString& text)
{
    Content = bytesOf(dataSet, fieldName, text);
}

QString BlobContent::SizeText(qint64 size)
{
    // 1536 gives "1.50 KB"; 1048576 is not above kMiB and gives "1024.00 KB".
    if (size > kMiB)
        return QString::asprintf("%4.2f MB", double(size) / double(kMiB));
    if (size > kKiB)
        return QString::asprintf("%4.2f KB", double(size) / double(kKiB));
    return QString::number(size) + QStringLiteral(" bytes");
}

QString BlobContent::TypeText(bool empty, const QString& imageDescription)
{
    if (empty)
        return QStringLiteral("None");
    if (!imageDescription.isEmpty())
        return QStringLiteral("Image (") + imageDescription + u')';
    return QStringLiteral("Unknown");
}

QString BlobContent::ImageDescription(const QByteArray& format)
{
    static const std::pair<const char*, const char*> kNames[] = {
        {"png", "Portable Network Graphics"}, {"jpeg", "JPEG Bitmap"},    {"jpg", "JPEG Bitmap"},  {"bmp", "Windows Bitmap"},
        {"gif", "CompuServe Bitmap"},         {"tiff", "TIFF Bitmap"},    {"ico", "Windows Icon"}, {"pbm", "Portable Bitmap"},
        {"pgm", "Portable Graymap"},          {"ppm", "Portable Pixmap"}, {"xpm", "X Pixmap"},     {"xbm", "X Bitmap"},
    };
    // Looked up without regard to case; an unknown format is returned upper-cased, e.g. "webp" as
    // "WEBP".
    const QByteArray lower = format.toLower();
    for (const auto& [name, description] : kNames)
        if (lower == name)
            return QString::fromLatin1(description);
    return QString::fromLatin1(format.toUpper());
}

QString BlobContent::NormalViewText(const QString& shown)
{
    QString text;
    text.reserve(shown.size());
    int column = 0;
    for (const QChar c : shown) {
        const char16_t code = c.unicode();
        // '\r' is dropped and '\n' kept, and either starts the column count again.
        if (code == u'\n' || code == u'\r') {
            if (code == u'\n')
                text += u'\n';
            column = 0;
        } else if (code == u'\t') {
            // Pads to the next tab stop: at column 3 a tab adds 5 spaces.
            const int spaces = kTabWidth - column % kTabWidth;
            text += QString(spaces, u' ');
            column += spaces;
        } else {
            // Control characters and DEL show as '.'.
            text += code < 32 || code == 127 ? QChar(u'.') : c;
            ++column;
        }
    }
    return text;
}

QString BlobContent::HexViewText(const QByteArray& bytes)
{
    QString text;
    // Each line is an 8-digit hex offset, two spaces, 16 bytes as "XX " (three spaces for each
    // missing byte on a short last line), a space, then printable ASCII with '.' for the rest.
    for (qsizetype offset = 0; offset < bytes.size(); offset += kHexLine) {
        const QByteArray line = bytes.mid(offset, kHexLine);
        QString hex;
        QString chars;
        for (qsizetype i = 0; i < kHexLine; ++i) {
            if (i < line.size()) {
                const auto byte = static_cast<unsigned char>(line[i]);
                hex += QString::asprintf("%02X ", byte);
                chars += byte < 32 || byte >= 127 ? QChar(u'.') : QChar(byte);
            } else {
                hex += QStringLiteral("   ");
            }
        }
        text += QString::asprintf("%08llX  ", static_cast<unsigned long long>(offset)) + hex + u' ' + chars + u'\n';
    }
    return text;
}

qsizetype BlobContent::LongestLine(const QString& text)
{
    qsizetype longest = 0;
    qsizetype start = 0;
    // Runs to at == size so the last line without '\n' is measured too: "ab\ncde" gives 3, empty
    // text 0.
    for (qsizetype at = 0; at <= text.size(); ++at)
        if (at == text.size() || text[at] == u'\n') {
            longest = std::max(longest, at - start);
            start = at + 1;
        }
    return longest;
}

} // namespace quarim
