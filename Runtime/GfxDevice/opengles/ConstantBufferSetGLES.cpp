/*
 * Keeps uniform block contents on the CPU and brings them to GL only when a draw needs them.
 * CreateOrUpdate and SetData change the CPU copy and mark it dirty; Apply then uploads what is
 * dirty and binds it, and MarkUsed records the use of the bound buffers. Entries are only appended
 * until Clear empties the set, which is why an index can serve as a lasting handle. Lookup by key
 * is a linear search, so callers do better to keep the index.
 */
#include "Runtime/GfxDevice/opengles/ConstantBufferSetGLES.h"
#include <algorithm>
#include <cstring>

ConstantBufferSetGLES::~ConstantBufferSetGLES()
{
    Clear();
}

void ConstantBufferSetGLES::Clear()
{
    for (Entry& entry : m_Entries)
        if (entry.buffer != nullptr)
            entry.buffer->Release();
    m_Entries.clear();
}

int32_t ConstantBufferSetGLES::FindIndex(uint64_t key) const
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].key == key)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t ConstantBufferSetGLES::CreateOrUpdate(uint64_t key, const void* data, uint32_t length)
{
    int32_t index = FindIndex(key);
    if (index < 0)
    {
        Entry entry;
        entry.key = key;
        // The upper half of the key is the size: key 0x0000004000000007 gives 64 zeroed bytes for
        // name 7.
        entry.data.assign(static_cast<size_t>(key >> 32), 0);
        entry.buffer = DataBuffersGLES::Get().GetBuffer(entry.data.size(), kDataBufferConstantDynamic, false);
        m_Entries.push_back(std::move(entry));
        index = GetCount() - 1;
    }
    // Taken only after the push_back, which may move the entries to new memory.
    Entry& entry = m_Entries[index];
    // Data longer than the block is cut off; shorter data leaves the rest of the copy as it was.
    if (data != nullptr)
        std::memcpy(entry.data.data(), data, std::min<size_t>(length, entry.data.size()));
    entry.dirty = true;
    return index;
}

void ConstantBufferSetGLES::SetBinding(int32_t index, int32_t binding)
{
    if (IsValid(index))
        m_Entries[index].binding = binding;
}

void ConstantBufferSetGLES::SetData(int32_t index, uint32_t offset, const void* data, uint32_t length)
{
    if (!IsValid(index))
        return;
    Entry& entry = m_Entries[index];
    // A range that runs past the end is dropped whole, not clipped: offset 60 with length 8 writes
    // nothing to a 64-byte block.
    if (static_cast<size_t>(offset) + length > entry.data.size())
        return;
    uint8_t* destination = entry.data.data() + offset;
    if (std::memcmp(destination, data, length) == 0)
        return;
    std::memcpy(destination, data, length);
    entry.dirty = true;
}

void ConstantBufferSetGLES::LinkEyes(uint64_t leftKey, uint64_t rightKey, uint64_t combinedKey)
{
    const int32_t combined = FindIndex(combinedKey);
    if (combined < 0)
        return;
    // A key that isn't found stores -1, and Apply then uses the combined entry itself for that
    // eye.
    m_Entries[combined].left = FindIndex(leftKey);
    m_Entries[combined].right = FindIndex(rightKey);
}

void ConstantBufferSetGLES::Upload(Entry& entry)
{
    // A buffer still in flight may be read by earlier draws, so it goes back to the pool and the
    // data goes to another one. The whole copy is uploaded, as the new buffer holds none of it.
    if (entry.buffer == nullptr || entry.buffer->IsInFlight())
    {
        if (entry.buffer != nullptr)
            entry.buffer->Release();
        entry.buffer = DataBuffersGLES::Get().GetBuffer(entry.data.size(), kDataBufferConstantDynamic, false);
    }
    entry.buffer->Upload(0, entry.data.size(), entry.data.data());
    entry.dirty = false;
}

void ConstantBufferSetGLES::Apply(int32_t eye, bool skipIdentical)
{
    for (Entry& entry : m_Entries)
    {
        Entry* chosen = &entry;
        if (eye == 0 || eye == 1)
        {
            // Also true when both are -1, so entries without alternates are skipped as well.
            if (skipIdentical && entry.left == entry.right)
                continue;
            const int32_t alternate = eye == 0 ? entry.left : entry.right;
            if (alternate >= 0)
                chosen = &m_Entries[alternate];
        }
        if (chosen->dirty)
            Upload(*chosen);
        // The slot comes from the entry in the loop, while the buffer may be its alternate's.
        if (entry.binding >= 0)
            gActiveApiGLES->BindUniformBuffer(entry.binding, chosen->buffer->GetName());
    }
}

void ConstantBufferSetGLES::MarkUsed()
{
    for (Entry& entry : m_Entries)
        if (entry.binding >= 0 && entry.buffer != nullptr)
            entry.buffer->RecordUse();
}
