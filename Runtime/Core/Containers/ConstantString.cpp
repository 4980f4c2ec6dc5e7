/*
 * Implements the handle as a single character pointer whose address tells how it is owned: inside
 * the common block it is uncounted, elsewhere a header with count and label sits just before the
 * characters. Assignment obtains the new value first and then goes through Release, which is the
 * one place that frees a block.
 */
#include "Runtime/Core/Containers/ConstantString.h"
#include <atomic>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/CommonStringTable.h"

namespace
{
const char* const kUnit = "Runtime/Containers/ConstantString";

struct BlockHeader
{
    int32_t refCount;
    MemLabelId label;
};
static_assert(sizeof(BlockHeader) == ConstantString::kHeaderSize, "the block header is two 32-bit words");

// Valid only for the characters of a heap block; common strings have no header, so callers test
// for that first.
BlockHeader* HeaderOf(const char* chars)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(chars) - sizeof(BlockHeader));
}

// Adds delta with a full barrier and answers the new count.
int32_t AddToCount(const char* chars, int32_t delta)
{
    std::atomic_ref<int32_t> count(HeaderOf(chars)->refCount);
    return count.fetch_add(delta, std::memory_order_seq_cst) + delta;
}

// The common copy of the text, or a new block holding it with count 1.
const char* MakeValue(const char* chars, size_t length, MemLabelId label)
{
    if (const char* common = CommonStringTable::Get().Find(chars, length))
        return common;
    // Room for header, characters and terminator: "Lantern1" takes 8 + 8 + 1 = 17 bytes.
    char* block = static_cast<char*>(AllocateWithLabel(length + 1 + sizeof(BlockHeader), 16, label, kAllocateOptionNone, kUnit, __LINE__));
    BlockHeader* header = reinterpret_cast<BlockHeader*>(block);
    header->refCount = 1;
    // Kept in the block because the handle stores no label, and whichever handle is last must free
    // under the right one.
    header->label = label;
    char* text = block + sizeof(BlockHeader);
    memcpy(text, chars, length);
    text[length] = 0;
    return text;
}
}

ConstantString::ConstantString()
    : m_Buffer(kCommonString.end - 1)
{
}

ConstantString::ConstantString(const char* text, MemLabelId label)
    : m_Buffer(nullptr)
{
    assign(text, label);
}

ConstantString::ConstantString(const ConstantString& other)
    : m_Buffer(other.m_Buffer)
{
    if (IsHeapBlock())
        AddToCount(m_Buffer, 1);
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    // The other's reference is taken first, so assigning a handle to itself keeps the block.
    const char* value = other.m_Buffer;
    // IsHeapBlock looks at this handle's own pointer, so the same test is spelled out for the
    // incoming value.
    if (value != nullptr && !IsCommonString(value))
        AddToCount(value, 1);
    Release();
    m_Buffer = value;
    return *this;
}

void ConstantString::assign(const char* chars, size_t length, MemLabelId label)
{
    const char* value = MakeValue(chars, length, label);
    Release();
    m_Buffer = value;
}

void ConstantString::assign(const char* text, MemLabelId label)
{
    assign(text, strlen(text), label);
}

void ConstantString::Release()
{
    // Only the caller whose decrement reaches 0 frees the block, so handles released on different
    // threads cannot free it twice.
    if (IsHeapBlock() && AddToCount(m_Buffer, -1) == 0)
    {
        BlockHeader* header = HeaderOf(m_Buffer);
        FreeWithLabel(header, header->label);
    }
    // With null stored, a second Release, such as the destructor's after an explicit call, does
    // nothing.
    m_Buffer = nullptr;
}

bool ConstantString::IsHeapBlock() const
{
    return m_Buffer != nullptr && !IsCommonString(m_Buffer);
}

int32_t ConstantString::GetRefCount() const
{
    if (!IsHeapBlock())
        return 0;
    return std::atomic_ref<int32_t>(HeaderOf(m_Buffer)->refCount).load();
}
