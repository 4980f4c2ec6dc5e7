/*
 * Appends values to a byte array through a stack of open blocks, where the top block gives the
 * write position: its start offset plus the bytes written so far. A non-null offset pointer raises
 * m_NewBlock, so the value or array transferred straight after it opens its block at the blob's
 * end, which is where the stored distance already points. Nothing else may be written between the
 * two.
 */
#include "Runtime/Serialize/Blobification/BlobWriter.h"

BlobWriter::BlobWriter(dynamic_array<uint8_t>& output, int32_t options, int32_t target)
    : TransferBase(options)
    , m_Output(output)
    , m_Target(target)
    , m_Blocks(kMemTempAlloc)
{
    m_Blocks.reserve(15);
}

void BlobWriter::PushAligned(size_t size, const void* object, size_t alignment)
{
    const size_t start = blob_detail::AlignUp(m_Output.size(), alignment);
    m_Blocks.push_back(Block{start, 0});
    m_Output.resize_initialized(start + size);
    m_NewBlock = false;
}

void BlobWriter::Pop()
{
    m_Blocks.pop_back();
}

void BlobWriter::AlignTop(size_t alignment)
{
    if (m_Blocks.empty())
        return;
    Block& top = m_Blocks.back();
    // Rounds the offset in the blob, not the count within the block: a block at 4 with 5 bytes
    // written, aligned to 8, ends up with AlignUp(9, 8) - 4 = 12 written.
    top.written = blob_detail::AlignUp(top.start + top.written, alignment) - top.start;
}

void BlobWriter::WriteValue(const void* value, size_t width)
{
    const bool ownBlock = NeedsNewBlock();
    if (ownBlock)
        PushAligned(width, value, width);
    AlignTop(width);
    Block& top = m_Blocks.back();
    const size_t position = top.start + top.written;
    // A block is sized by the size pass; a value beyond it grows the blob rather than overrun it.
    if (m_Output.size() < position + width)
        m_Output.resize_initialized(position + width);
    memcpy(m_Output.data() + position, value, width);
    top.written += width;
    if (ownBlock)
        Pop();
}

void BlobWriter::WriteOffsetPtr(bool nonNull, BlobOffsetPtrRecord& record, size_t alignment)
{
    if (m_Blocks.empty())
        PushAligned(8, nullptr, 8);
    // The pointed-to object opens its block next, at this target.
    m_NewBlock = nonNull;
    const size_t target = blob_detail::AlignUp(m_Output.size(), alignment);
    Block& top = m_Blocks.back();
    const size_t position = top.start + top.written;
    // Measured from the pointer's own position, so the blob can move as a whole: position 8 and
    // target 16 store 8.
    const int64_t distance = nonNull ? static_cast<int64_t>(target) - static_cast<int64_t>(position) : 0;
    if (m_Output.size() < position + 8)
        m_Output.resize_initialized(position + 8);
    memcpy(m_Output.data() + position, &distance, 8);
    top.written += 8;
    if (nonNull)
        record = BlobOffsetPtrRecord{position, target, m_Output.size()};
    else
        record = BlobOffsetPtrRecord{0xFFFFF, 0xFFFFF, 0xFFFFF};
}
