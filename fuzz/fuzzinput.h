#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every fuzz target needs: its entry point, a way to take an input apart
// into several values, and a check that stops the run with a message (libFuzzer
// then keeps the input as a finding; the replay test fails).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: rule broken: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

// Takes values off the front of the input; an exhausted input gives zeros and
// empty texts, so every input is valid.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_data(reinterpret_cast<const char*>(data))
        , m_size(size)
    {
    }

    std::size_t left() const { return m_size - m_pos; }

    std::uint8_t byte() { return m_pos < m_size ? static_cast<std::uint8_t>(m_data[m_pos++]) : 0; }
    bool flag() { return (byte() & 1) != 0; }
    // A value in [0, limit).
    int below(int limit)
    {
        if (limit <= 0)
            return 0;
        const int value = limit > 256 ? byte() | byte() << 8 : byte();
        return value % limit;
    }

    // A piece of at most `maxLength` bytes: a length byte, then the bytes.
    QByteArray bytes(int maxLength)
    {
        const std::size_t pieceLength = static_cast<std::size_t>(below(maxLength + 1));
        return take(pieceLength < left() ? pieceLength : left());
    }
    // Up to the next zero byte (dropped), or the rest.
    QByteArray untilZero()
    {
        std::size_t end = m_pos;
        while (end < m_size && m_data[end] != '\0')
            ++end;
        QByteArray piece = take(end - m_pos);
        if (m_pos < m_size)
            ++m_pos;
        return piece;
    }
    QByteArray rest() { return take(left()); }

private:
    QByteArray take(std::size_t count)
    {
        QByteArray piece(m_data + m_pos, static_cast<qsizetype>(count));
        m_pos += count;
        return piece;
    }

    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Any bytes as UTF-16 text, lone surrogates included.
inline QString utf16(QByteArrayView bytes)
{
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text
            += QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                                                    \
    do {                                                                                                                         \
        if (!(condition))                                                                                                        \
            ::fuzz::fail(#condition, __FILE__, __LINE__);                                                                        \
    } while (false)
