// Folder masks against file names: the matcher agrees with a plain reference
// and its work stays bounded whatever the mask.
#include "fuzz/fuzzinput.h"
#include "platform/files.h"

#include <chrono>
#include <vector>

namespace {

constexpr std::chrono::seconds kMaxWork{1};

// Dynamic programming over mask and name: slow but obviously right.
bool reference(QStringView mask, QStringView name)
{
    const qsizetype m = mask.size();
    const qsizetype n = name.size();
    std::vector<char> row(static_cast<std::size_t>(n + 1), 0), next(row.size());
    row[0] = 1;
    for (qsizetype j = 1; j <= n; ++j)
        row[static_cast<std::size_t>(j)] = 0;
    for (qsizetype i = 1; i <= m; ++i) {
        const QChar c = mask[i - 1];
        next[0] = c == u'*' && row[0];
        for (qsizetype j = 1; j <= n; ++j) {
            const auto at = static_cast<std::size_t>(j);
            if (c == u'*')
                next[at] = row[at] || next[at - 1];
            else
                next[at] = row[at - 1] && (c == u'?' || c.toCaseFolded() == name[j - 1].toCaseFolded());
        }
        row.swap(next);
    }
    return row[static_cast<std::size_t>(n)] != 0;
}

bool expected(const QString& mask, const QString& name)
{
    if (mask.size() > 1 && mask.endsWith(u'.') && mask != QStringLiteral(".."))
        return !name.contains(u'.') && reference(QStringView(mask).chopped(1), name);
    if (mask == QStringLiteral("*.*"))
        return true;
    return reference(mask, name);
}

// Letters from a small alphabet find the interesting cases sooner than any bytes.
QString spell(const QByteArray& bytes)
{
    static const char16_t kAlphabet[] = u"*?.aAbB\u0434\u0414";
    constexpr int kLetters = sizeof kAlphabet / sizeof kAlphabet[0] - 1;
    QString text;
    for (const char b : bytes) {
        const auto v = static_cast<unsigned char>(b);
        text += v < 0x80 ? QChar(kAlphabet[v % kLetters]) : QChar(static_cast<char16_t>(v));
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const QString mask = spell(input.untilZero());
    const QString name = spell(input.rest());
    const auto start = std::chrono::steady_clock::now();
    const bool matched = platform::wildcardMatch(mask, name);
    // Masks and names of a few thousand characters: anything worse than
    // quadratic shows as seconds.
    FUZZ_CHECK(std::chrono::steady_clock::now() - start < kMaxWork);
    FUZZ_CHECK(matched == expected(mask, name));
    return 0;
}
