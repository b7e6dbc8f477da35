#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace mysqlaccess {

// One row as one block: the column count, the end offset of every value, a NULL
// bitmap, then the values back to back. Values keep their length (a 0x00 inside
// is data) and NULL stays apart from the empty value.
class RowView {
public:
    RowView() = default;
    explicit RowView(const char* block)
        : m_block(block)
    {
    }

    bool isValid() const { return m_block != nullptr; }
    const char* block() const { return m_block; }
    int count() const { return m_block ? static_cast<int>(read(0)) : 0; }
    bool isNull(int column) const
    {
        return column < 0 || column >= count() || (bitmap()[column / 8] & (1u << (column % 8))) != 0;
    }
    QByteArrayView value(int column) const;
    std::optional<QByteArrayView> valueOrNull(int column) const
    {
        if (isNull(column))
            return std::nullopt;
        return value(column);
    }
    size_t blockSize() const;

    static size_t headerSize(int columns) { return 4 + 4 * size_t(columns) + size_t(columns + 7) / 8; }

private:
    quint32 read(size_t index) const
    {
        quint32 v;
        std::memcpy(&v, m_block + 4 * index, 4);
        return v;
    }
    const unsigned char* bitmap() const { return reinterpret_cast<const unsigned char*>(m_block) + 4 + 4 * size_t(count()); }

    const char* m_block = nullptr;
};

// Writes a row block into caller-provided memory of the size it asks for.
class RowBuilder {
public:
    // values[i] null means SQL NULL.
    static size_t size(int columns, const unsigned long* lengths, const char* const* values);
    static void write(char* out, int columns, const char* const* values, const unsigned long* lengths);
};

// A row held on its own: the record buffer's copy, and new rows before they are stored.
class RowBlock {
public:
    RowBlock() = default;
    explicit RowBlock(RowView view);
    static RowBlock fromValues(const std::vector<std::optional<QByteArray>>& values);
    static RowBlock nulls(int columns);
    // The same row with one value replaced (nullopt = NULL).
    RowBlock withValue(int column, std::optional<QByteArrayView> value) const;

    RowView view() const { return RowView(m_data.isEmpty() ? nullptr : m_data.constData()); }

private:
    QByteArray m_data;
};

// The fetched rows of a dataset in server order. Rows live in large chunks; a
// changed, inserted or deleted row only moves pointers, and a replaced block stays
// in its chunk until the store is cleared, so views handed out stay valid.
class RowStore {
public:
    size_t size() const { return m_rows.size(); }
    RowView at(size_t index) const { return RowView(m_rows.at(index)); }
    void append(int columns, const char* const* values, const unsigned long* lengths);
    void append(RowView row);
    void insert(size_t index, RowView row);
    void replace(size_t index, RowView row);
    void remove(size_t index);
    void clear();
    size_t bytesAllocated() const { return m_chunks.size() * kChunkSize + m_oversize; }

private:
    // Large chunks on huge pages: a million rows then cost a few dozen page faults
    // instead of tens of thousands.
    static constexpr size_t kChunkSize = 8 << 20;
    struct FreeChunk {
        void operator()(char* chunk) const;
    };
    using Chunk = std::unique_ptr<char[], FreeChunk>;
    static Chunk newChunk(size_t bytes);
    char* allocate(size_t bytes);
    const char* copy(RowView row);

    std::deque<const char*> m_rows; // grows without copying itself
    std::vector<Chunk> m_chunks;
    std::vector<Chunk> m_large;
    size_t m_used = kChunkSize;
    size_t m_oversize = 0;
};

} // namespace mysqlaccess
