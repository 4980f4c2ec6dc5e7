#pragma once
// A fixed ring of variable-size pieces released in allocation order. Freeing only marks a
// piece; the oldest live pieces are released once they are marked, so a piece freed out of
// order is reclaimed when every older piece is freed too. Single owner, no locks.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class QueueAllocator
{
public:
    static constexpr uint16_t kPieceTag = 0xABCD;

    struct PieceHeader
    {
        uint16_t tag;
        uint8_t freed;
        // The piece after this one starts at the buffer start.
        uint8_t wrap;
        // Bytes of the piece with its header, a multiple of 4.
        uint32_t size;
    };
    static_assert(sizeof(PieceHeader) == 8, "a piece header is 8 bytes");

    // A buffer of size bytes (rounded up to 4).
    QueueAllocator(uint32_t size, MemLabelId label);
    ~QueueAllocator();
    QueueAllocator(const QueueAllocator&) = delete;
    QueueAllocator& operator=(const QueueAllocator&) = delete;

    // Null when the piece does not fit now; retry after pieces are freed.
    void* Allocate(uint32_t size);
    void Free(void* pointer);
    bool IsEmpty();

    static PieceHeader* HeaderOf(void* pointer) { return reinterpret_cast<PieceHeader*>(static_cast<uint8_t*>(pointer) - sizeof(PieceHeader)); }
    const uint8_t* GetBuffer() const { return m_Buffer; }
    uint32_t GetBufferSize() const { return m_Size; }

private:
    void ReleaseFreedPieces();
    uint8_t* End(PieceHeader* piece) const { return reinterpret_cast<uint8_t*>(piece) + piece->size; }

    PieceHeader* m_Last = nullptr;
    PieceHeader* m_First = nullptr;
    uint8_t* m_Buffer;
    uint32_t m_Size;
    MemLabelId m_Label;
};
