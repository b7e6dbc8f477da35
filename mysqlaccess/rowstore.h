#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace mysqlaccess {

// One row as one block, as small as its values allow: two bytes with the column
// count and the width of the offsets, a NULL bitmap, the end offset of every
// value (one byte each while the values take less than 256 bytes, two below 64 KiB,
// four beyond), then the values back to back. Values keep their length (a 0x00
// inside is data) and NULL stays apart from the empty value. A block has no
// alignment: it is read byte by byte.
class RowView {
public:
    RowView() = default;
    explicit RowView(const char* block)
        : m_block(block)
    {
    }

    bool isValid() const { return m_block != nullptr; }
    const char* block() const { return m_block; }
    int count() const { return m_block ? int(head() & kCountMask) : 0; }
    bool isNull(int column) const
    {
        return column < 0 || column >= count() || (bitmap()[column / 8] & (1u << (column % 8))) != 0;
    }
    // Empty for NULL.
    QByteArrayView value(int column) const
    {
        QByteArrayView bytes;
        read(column, bytes);
        return bytes;
    }
    std::optional<QByteArrayView> valueOrNull(int column) const
    {
        QByteArrayView bytes;
        if (!read(column, bytes))
            return std::nullopt;
        return bytes;
    }
    // The value into `bytes`; false for NULL (and a column the row lacks). Inline
    // and with the head read once: every value read goes through here.
    Q_ALWAYS_INLINE bool read(int column, QByteArrayView& bytes) const
    {
        if (!m_block)
            return false;
        const auto* b = reinterpret_cast<const unsigned char*>(m_block);
        const unsigned head = unsigned(b[0]) | unsigned(b[1]) << 8;
        const unsigned columns = head & kCountMask;
        const unsigned at = unsigned(column);
        if (at >= columns || (b[2 + at / 8] & (1u << (at % 8))) != 0)
            return false;
        const unsigned char* offsets = b + 2 + (columns + 7) / 8;
        quint32 begin = 0, end = 0;
        switch (head >> kWidthShift) {
        case 0:
            begin = at ? offsets[at - 1] : 0;
            end = offsets[at];
            offsets += columns;
            break;
        case 1:
            begin = at ? readEnd<2>(offsets, at - 1) : 0;
            end = readEnd<2>(offsets, at);
            offsets += 2 * columns;
            break;
        default:
            begin = at ? readEnd<4>(offsets, at - 1) : 0;
            end = readEnd<4>(offsets, at);
            offsets += 4 * size_t(columns);
            break;
        }
        bytes = QByteArrayView(reinterpret_cast<const char*>(offsets) + begin, qsizetype(end - begin));
        return true;
    }
    size_t blockSize() const;

    // The widest row a block takes: the server's limit is 4096 columns.
    static constexpr int kMaxColumns = 0x3fff;

private:
    friend class RowBuilder;
    static constexpr unsigned kCountMask = 0x3fff;
    static constexpr int kWidthShift = 14;

    unsigned head() const
    {
        const auto* b = reinterpret_cast<const unsigned char*>(m_block);
        return unsigned(b[0]) | unsigned(b[1]) << 8;
    }
    int width() const { return 1 << (head() >> kWidthShift); }
    const unsigned char* bitmap() const { return reinterpret_cast<const unsigned char*>(m_block) + 2; }
    size_t offsetsAt() const { return 2 + size_t(count() + 7) / 8; }
    size_t dataAt() const { return offsetsAt() + size_t(count()) * size_t(width()); }
    quint32 end(int column) const;
    template<int Width>
    static quint32 readEnd(const unsigned char* offsets, unsigned column)
    {
        const unsigned char* p = offsets + Width * size_t(column);
        if constexpr (Width == 2) {
            return quint32(p[0]) | quint32(p[1]) << 8;
        } else {
            quint32 v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }

    const char* m_block = nullptr;
};

// Writes a row block into caller-provided memory of the size it asks for.
class RowBuilder {
public:
    // values[i] null means SQL NULL.
    static size_t size(int columns, const unsigned long* lengths, const char* const* values);
    static void write(char* out, int columns, const char* const* values, const unsigned long* lengths);
    // The same with the values' total length known.
    static size_t sizeFor(int columns, size_t dataBytes);
    static void write(char* out, int columns, const char* const* values, const unsigned long* lengths, size_t dataBytes);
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
    RowStore() = default;
    RowStore(RowStore&&) noexcept = default;
    RowStore& operator=(RowStore&&) noexcept = default;

    size_t size() const { return m_rows.size(); }
    RowView at(size_t index) const { return RowView(m_rows.at(index)); }
    void append(int columns, const char* const* values, const unsigned long* lengths);
    void append(RowView row);
    void insert(size_t index, RowView row);
    void replace(size_t index, RowView row);
    void remove(size_t index);
    void clear();
    size_t bytesAllocated() const { return m_chunks.size() * kChunkSize + m_oversize; }
    // The bytes the rows take, their blocks and the pointers to them.
    size_t bytesUsed() const { return m_bytes + m_rows.size() * sizeof(const char*); }

    // Rows read on another thread go into a store of their own, which carries on in
    // this one's last chunk (taking it over: this store's rows in it stay valid while
    // the continuation lives); this store is only read meanwhile, and takes the rows
    // and the chunks back with takeRowsOf.
    RowStore continuation();
    void takeRowsOf(RowStore&& continued);

private:
    // Large chunks, so a row rarely straddles the end of one; their pages are
    // touched only as rows fill them.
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
    size_t m_used = kChunkSize; // of the last chunk
    size_t m_oversize = 0;
    size_t m_bytes = 0;
};

} // namespace mysqlaccess
