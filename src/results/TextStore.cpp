/*
 * Stores texts back to back in chunks of ChunkSize bytes, opening a new chunk when the last one
 * lacks room. A Ref of chunk index and offset therefore stays valid until clear().
 */
#include "results/TextStore.h"

#include <algorithm>
#include <cstring>

TextStore::Ref TextStore::append(QByteArrayView bytes)
{
    const auto length = static_cast<std::uint32_t>(bytes.size());
    Chunk &chunk = chunkFor(length);
    // The chunk index is read after chunkFor, which may just have pushed a new chunk.
    const Ref ref{static_cast<std::uint32_t>(m_chunks.size() - 1), chunk.used};
    if (length > 0)
        std::memcpy(chunk.data.get() + chunk.used, bytes.data(), length);
    chunk.used += length;
    m_size += length;
    return ref;
}

QByteArrayView TextStore::view(Ref ref, std::uint32_t length) const
{
    return QByteArrayView(m_chunks[ref.chunk].data.get() + ref.offset, length);
}

void TextStore::clear()
{
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_size = 0;
}

TextStore::Chunk &TextStore::chunkFor(std::uint32_t length)
{
    if (m_chunks.empty() || m_chunks.back().capacity - m_chunks.back().used < length) {
        // new char[] leaves the pages untouched, so an unused tail costs no memory.
        const std::uint32_t capacity = std::max(ChunkSize, length);
        m_chunks.push_back(Chunk{std::unique_ptr<char[]>(new char[capacity]), capacity, 0});
    }
    return m_chunks.back();
}
