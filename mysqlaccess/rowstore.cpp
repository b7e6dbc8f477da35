#include "mysqlaccess/rowstore.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace mysqlaccess {

QByteArrayView RowView::value(int column) const
{
    if (isNull(column))
        return {};
    const int columns = count();
    const quint32 begin = column == 0 ? 0 : read(size_t(column));
    const quint32 end = read(size_t(column) + 1);
    const char* data = m_block + headerSize(columns);
    return QByteArrayView(data + begin, qsizetype(end - begin));
}

size_t RowView::blockSize() const
{
    const int columns = count();
    return headerSize(columns) + (columns ? read(size_t(columns)) : 0);
}

size_t RowBuilder::size(int columns, const unsigned long* lengths, const char* const* values)
{
    size_t total = RowView::headerSize(columns);
    for (int i = 0; i < columns; ++i)
        if (values[i])
            total += lengths[i];
    return total;
}

void RowBuilder::write(char* out, int columns, const char* const* values, const unsigned long* lengths)
{
    const quint32 count = quint32(columns);
    std::memcpy(out, &count, 4);
    unsigned char* bitmap = reinterpret_cast<unsigned char*>(out) + 4 + 4 * size_t(columns);
    std::memset(bitmap, 0, size_t(columns + 7) / 8);
    char* data = out + RowView::headerSize(columns);
    quint32 end = 0;
    for (int i = 0; i < columns; ++i) {
        if (values[i]) {
            std::memcpy(data + end, values[i], lengths[i]);
            end += quint32(lengths[i]);
        } else {
            bitmap[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
        }
        std::memcpy(out + 4 + 4 * size_t(i), &end, 4);
    }
}

RowBlock::RowBlock(RowView view)
{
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
    constexpr size_t kHugePage = 2 << 20;
    if (bytes % kHugePage == 0) {
        if (void* memory = std::aligned_alloc(kHugePage, bytes)) {
            madvise(memory, bytes, MADV_HUGEPAGE);
            return Chunk(static_cast<char*>(memory));
        }
    } else if (void* memory = std::malloc(bytes)) {
        return Chunk(static_cast<char*>(memory));
    }
    throw std::bad_alloc();
}

char* RowStore::allocate(size_t bytes)
{
    bytes = (bytes + 7) & ~size_t(7);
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
    char* out = allocate(RowBuilder::size(columns, lengths, values));
    RowBuilder::write(out, columns, values, lengths);
    m_rows.push_back(out);
}

const char* RowStore::copy(RowView row)
{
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
    m_rows.at(index) = copy(row);
}

void RowStore::remove(size_t index)
{
    m_rows.erase(m_rows.begin() + std::ptrdiff_t(index));
}

void RowStore::clear()
{
    m_rows.clear();
    m_chunks.clear();
    m_large.clear();
    m_used = kChunkSize;
    m_oversize = 0;
}

} // namespace mysqlaccess
