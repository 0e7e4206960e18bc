#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <vector>

/// Append-only byte storage for many short texts, in fixed chunks: growing it
/// never copies what it holds and never reserves twice the memory it needs.
class TextStore final
{
public:
    /// Where a text starts: its chunk and its offset inside that chunk.
    struct Ref
    {
        std::uint32_t chunk;
        std::uint32_t offset;
    };

    /// Copies bytes in; a text never spans two chunks.
    Ref append(QByteArrayView bytes);
    /// The bytes of a text appended earlier; valid until clear() or destruction.
    QByteArrayView view(Ref ref, std::uint32_t length) const;
    /// Bytes appended since the last clear(), garbage included.
    std::uint64_t size() const { return m_size; }
    /// Frees every chunk.
    void clear();

    static constexpr std::uint32_t ChunkSize = 1u << 20;

private:
    struct Chunk
    {
        std::unique_ptr<char[]> data;
        std::uint32_t capacity;
        std::uint32_t used;
    };
    Chunk &chunkFor(std::uint32_t length);

    std::vector<Chunk> m_chunks;
    std::uint64_t m_size = 0;
};
