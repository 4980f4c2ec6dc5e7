/*
 * Hands out pieces of a ring buffer, each behind an 8-byte header, and takes them back from the
 * oldest end. Free only sets a flag in the header; Allocate and IsEmpty first run
 * ReleaseFreedPieces, which moves m_First past the marked pieces. Both ends are null together when
 * the ring is empty.
 */
#include "Runtime/Allocator/QueueAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

QueueAllocator::QueueAllocator(uint32_t size, MemLabelId label)
    : m_Size((size + 3) & ~3u)
    , m_Label(label)
{
    m_Buffer = static_cast<uint8_t*>(AllocateWithLabel(m_Size, 16, label, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__));
}

QueueAllocator::~QueueAllocator()
{
    ReleaseFreedPieces();
    VZ_FREE(m_Label, m_Buffer);
}

void QueueAllocator::ReleaseFreedPieces()
{
    while (m_First != nullptr && m_First->freed)
    {
        // The last piece has no successor to step to, so the ring becomes empty and the next piece
        // starts at the buffer start again.
        if (m_First == m_Last)
        {
            m_First = m_Last = nullptr;
            return;
        }
        m_First = m_First->wrap ? reinterpret_cast<PieceHeader*>(m_Buffer) : reinterpret_cast<PieceHeader*>(End(m_First));
    }
}

void* QueueAllocator::Allocate(uint32_t size)
{
    ReleaseFreedPieces();
    // Adds the 8-byte header and rounds up to 4: 120 becomes 128 and 0 becomes 8. The sum is
    // 64-bit, so a size near the 32-bit limit cannot wrap to a small one.
    const uint64_t need = (uint64_t(size) + 11) & ~uint64_t(3);

    PieceHeader* piece;
    if (m_Last == nullptr)
    {
        if (need > m_Size)
            return nullptr;
        piece = reinterpret_cast<PieceHeader*>(m_Buffer);
    }
    else
    {
        uint8_t* afterLast = End(m_Last);
        uint8_t* first = reinterpret_cast<uint8_t*>(m_First);
        const bool wrapped = m_Last < m_First;
        // Once wrapped, the free room ends at the oldest live piece, otherwise at the buffer end.
        // A piece is never split, so the tail is skipped when only the start is large enough.
        const uint64_t room = uint64_t((wrapped ? first : m_Buffer + m_Size) - afterLast);
        const bool startFits = !wrapped && uint64_t(first - m_Buffer) >= need;
        if (room >= need)
            piece = reinterpret_cast<PieceHeader*>(afterLast);
        else if (startFits)
            piece = reinterpret_cast<PieceHeader*>(m_Buffer);
        else
            return nullptr;
    }

    piece->tag = kPieceTag;
    piece->freed = 0;
    piece->wrap = 0;
    piece->size = static_cast<uint32_t>(need);
    // The former last piece records where its successor lies, because ReleaseFreedPieces cannot
    // tell a skipped tail from a piece.
    if (m_Last != nullptr)
        m_Last->wrap = reinterpret_cast<uint8_t*>(piece) == m_Buffer ? 1 : 0;
    else
        m_First = piece;
    m_Last = piece;
    return piece + 1;
}

void QueueAllocator::Free(void* pointer)
{
    if (pointer != nullptr)
        HeaderOf(pointer)->freed = 1;
}

bool QueueAllocator::IsEmpty()
{
    ReleaseFreedPieces();
    return m_First == nullptr;
}
