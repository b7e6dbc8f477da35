/*
 * Packs a row's values into one compact byte block and keeps many such blocks in large malloc'd
 * chunks. RowBuilder sizes and writes a block: head, NULL bitmap, end offsets of a width chosen
 * from the data's total length, then the data; RowView reads it back. RowBlock owns one block in a
 * QByteArray and rebuilds it to change a value. RowStore bump-allocates blocks and keeps a deque
 * of pointers to them. It can hand its last chunk to a continuation store filled elsewhere, then
 * take those rows back.
 */
#include "mysqlaccess/rowstore.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace mysqlaccess {
namespace {

// The widths of the end offsets, as the two top bits of a block's head give them.
constexpr unsigned kOneByte = 0, kTwoBytes = 1, kFourBytes = 2;

// The widest end offset equals the total data length, so that length picks the width. For example,
// 300 data bytes give code 1, two-byte offsets.
unsigned widthCode(size_t dataBytes)
{
    if (dataBytes <= 0xff)
        return kOneByte;
    if (dataBytes <= 0xffff)
        return kTwoBytes;
    return kFourBytes;
}

// A NULL (null pointer) adds nothing whatever its length says, so NULL lengths need not be set.
size_t dataBytes(int columns, const unsigned long* lengths, const char* const* values)
{
    size_t total = 0;
    for (int i = 0; i < columns; ++i)
        if (values[i])
            total += lengths[i];
    return total;
}

} // namespace

// Two-byte ends are stored low byte first, as writeValues writes them. Four-byte ends are copied
// in machine order, matching their write, because a block has no alignment.
quint32 RowView::end(int column) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_block) + offsetsAt();
    switch (width()) {
    case 1:
        return p[column];
    case 2:
        p += 2 * size_t(column);
        return quint32(p[0]) | quint32(p[1]) << 8;
    default: {
        quint32 v;
        std::memcpy(&v, p + 4 * size_t(column), 4);
        return v;
    }
    }
}

size_t RowView::blockSize() const
{
    const int columns = count();
    // A block of no columns is its two head bytes alone: offsetsAt is 2 + 7/8 = 2, and there are
    // no offsets or data.
    return dataAt() + (columns ? end(columns - 1) : 0);
}

size_t RowBuilder::size(int columns, const unsigned long* lengths, const char* const* values)
{
    return sizeFor(columns, dataBytes(columns, lengths, values));
}

size_t RowBuilder::sizeFor(int columns, size_t data)
{
    // Example: 3 columns and 10 data bytes give 2 head bytes, (3+7)/8 = 1 bitmap byte, 3 one-byte
    // offsets and 10 data bytes, 16 in all.
    return 2 + size_t(columns + 7) / 8 + (size_t(1) << widthCode(data)) * size_t(columns) + data;
}

void RowBuilder::write(char* out, int columns, const char* const* values, const unsigned long* lengths)
{
    write(out, columns, values, lengths, dataBytes(columns, lengths, values));
}

namespace {

template<int Width>
void writeValues(unsigned char* bitmap, unsigned char* offsets, int columns, const char* const* values,
                 const unsigned long* lengths)
{
    // Each slot holds the running end, so a NULL column repeats the previous end and reads as zero
    // bytes.
    char* target = reinterpret_cast<char*>(offsets + Width * size_t(columns));
    quint32 end = 0;
    for (int i = 0; i < columns; ++i) {
        if (values[i]) {
            std::memcpy(target + end, values[i], lengths[i]);
            end += quint32(lengths[i]);
        } else {
            // This only sets bits, which is why write zeroes the bitmap first.
            bitmap[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
        }
        unsigned char* slot = offsets + Width * size_t(i);
        if constexpr (Width == 1) {
            *slot = static_cast<unsigned char>(end);
        } else if constexpr (Width == 2) {
            slot[0] = static_cast<unsigned char>(end);
            slot[1] = static_cast<unsigned char>(end >> 8);
        } else {
            std::memcpy(slot, &end, 4);
        }
    }
}

} // namespace

void RowBuilder::write(char* out, int columns, const char* const* values, const unsigned long* lengths, size_t data)
{
    // The column count must fit the head's low 14 bits.
    if (columns < 0 || columns > RowView::kMaxColumns)
        throw std::length_error("a row of more columns than a row block takes");
    const unsigned code = widthCode(data);
    // Example: 3 columns with two-byte offsets give 3 | 1<<14 = 0x4003, stored as 0x03 then 0x40.
    const unsigned head = unsigned(columns) | code << RowView::kWidthShift;
    auto* p = reinterpret_cast<unsigned char*>(out);
    p[0] = static_cast<unsigned char>(head);
    p[1] = static_cast<unsigned char>(head >> 8);
    unsigned char* bitmap = p + 2;
    std::memset(bitmap, 0, size_t(columns + 7) / 8);
    unsigned char* offsets = bitmap + size_t(columns + 7) / 8;
    if (code == kOneByte)
        writeValues<1>(bitmap, offsets, columns, values, lengths);
    else if (code == kTwoBytes)
        writeValues<2>(bitmap, offsets, columns, values, lengths);
    else
        writeValues<4>(bitmap, offsets, columns, values, lengths);
}

RowBlock::RowBlock(RowView view)
{
    // An invalid view leaves the block empty, and view() then returns an invalid view.
    if (view.isValid())
        m_data = QByteArray(view.block(), qsizetype(view.blockSize()));
}

RowBlock RowBlock::fromValues(const std::vector<std::optional<QByteArray>>& values)
{
    const int columns = int(values.size());
    std::vector<const char*> pointers(values.size());
    std::vector<unsigned long> lengths(values.size());
    static const char kEmpty = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        // An empty value gets a non-null pointer so it is not taken for NULL, which only a nullptr
        // marks.
        pointers[i] = values[i] ? (values[i]->isEmpty() ? &kEmpty : values[i]->constData()) : nullptr;
        lengths[i] = values[i] ? static_cast<unsigned long>(values[i]->size()) : 0;
    }
    RowBlock row;
    row.m_data.resize(qsizetype(RowBuilder::size(columns, lengths.data(), pointers.data())));
    RowBuilder::write(row.m_data.data(), columns, pointers.data(), lengths.data());
    return row;
}

RowBlock RowBlock::nulls(int columns)
{
    return fromValues(std::vector<std::optional<QByteArray>>(size_t(columns)));
}

RowBlock RowBlock::withValue(int column, std::optional<QByteArrayView> value) const
{
    const RowView current = view();
    // Every value is copied and the row rebuilt. A column the row lacks replaces nothing.
    std::vector<std::optional<QByteArray>> values(size_t(current.count()));
    for (int i = 0; i < current.count(); ++i) {
        if (i == column)
            values[size_t(i)] = value ? std::optional<QByteArray>(value->toByteArray()) : std::nullopt;
        else if (!current.isNull(i))
            values[size_t(i)] = current.value(i).toByteArray();
    }
    return fromValues(values);
}

void RowStore::FreeChunk::operator()(char* chunk) const
{
    std::free(chunk);
}

RowStore::Chunk RowStore::newChunk(size_t bytes)
{
    // Plain pages, touched as rows fill them: measured side by side, huge pages cost
    // the open of a million rows some 150 ms more in the kernel clearing them.
    if (void* memory = std::malloc(bytes))
        return Chunk(static_cast<char*>(memory));
    throw std::bad_alloc();
}

// m_bytes counts every request. A block over a quarter chunk (2 MiB) gets its own allocation.
// Otherwise it takes the next bytes of the last chunk. A new chunk is opened when it would not
// fit, and the old chunk's tail stays unused.
char* RowStore::allocate(size_t bytes)
{
    m_bytes += bytes;
    if (bytes > kChunkSize / 4) {
        m_large.push_back(newChunk(bytes));
        m_oversize += bytes;
        return m_large.back().get();
    }
    if (m_used + bytes > kChunkSize) {
        m_chunks.push_back(newChunk(kChunkSize));
        m_used = 0;
    }
    char* out = m_chunks.back().get() + m_used;
    m_used += bytes;
    return out;
}

void RowStore::append(int columns, const char* const* values, const unsigned long* lengths)
{
    const size_t data = dataBytes(columns, lengths, values);
    // The data length is computed once and serves both the size and the write.
    char* out = allocate(RowBuilder::sizeFor(columns, data));
    RowBuilder::write(out, columns, values, lengths, data);
    m_rows.push_back(out);
}

const char* RowStore::copy(RowView row)
{
    // The block is copied into this store's memory, so the source row's memory may go away
    // afterwards.
    const size_t size = row.blockSize();
    char* out = allocate(size);
    std::memcpy(out, row.block(), size);
    return out;
}

void RowStore::append(RowView row)
{
    m_rows.push_back(copy(row));
}

void RowStore::insert(size_t index, RowView row)
{
    m_rows.insert(m_rows.begin() + std::ptrdiff_t(index), copy(row));
}

void RowStore::replace(size_t index, RowView row)
{
    // Only the pointer changes. The old block stays in its chunk until clear, so earlier views
    // stay valid.
    m_rows.at(index) = copy(row);
}

void RowStore::remove(size_t index)
{
    // Only the pointer is removed. The block's memory is kept until clear.
    m_rows.erase(m_rows.begin() + std::ptrdiff_t(index));
}

void RowStore::clear()
{
    m_rows.clear();
    m_chunks.clear();
    m_large.clear();
    // A full m_used makes the next small allocation open a fresh chunk.
    m_used = kChunkSize;
    m_oversize = 0;
    m_bytes = 0;
}

RowStore RowStore::continuation()
{
    RowStore next;
    // Only a partly filled chunk is handed on. Moving the unique_ptr keeps its address, so rows
    // already in it remain readable.
    if (!m_chunks.empty() && m_used < kChunkSize) {
        next.m_chunks.push_back(std::move(m_chunks.back()));
        m_chunks.pop_back();
        next.m_used = m_used;
    }
    // This store marks its last chunk full, so it never writes into memory the continuation now
    // owns.
    m_used = kChunkSize;
    return next;
}

void RowStore::takeRowsOf(RowStore&& continued)
{
    if (m_rows.empty())
        m_rows.swap(continued.m_rows); // the whole result read in one piece: nothing to copy
    else
        m_rows.insert(m_rows.end(), continued.m_rows.begin(), continued.m_rows.end());
    for (Chunk& chunk : continued.m_chunks)
        m_chunks.push_back(std::move(chunk));
    for (Chunk& chunk : continued.m_large)
        m_large.push_back(std::move(chunk));
    // Appends then carry on in the last chunk that came back with the continuation.
    if (!continued.m_chunks.empty())
        m_used = continued.m_used;
    m_oversize += continued.m_oversize;
    m_bytes += continued.m_bytes;
    // The continuation is left as empty as after clear.
    continued.m_rows.clear();
    continued.m_chunks.clear();
    continued.m_large.clear();
    continued.m_used = kChunkSize;
    continued.m_oversize = 0;
    continued.m_bytes = 0;
}

} // namespace mysqlaccess
