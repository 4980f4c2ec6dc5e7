#pragma once
// The uniform blocks of GPU programs: per key (buffer size in the upper 32 bits, name identifier
// in the lower) a CPU copy and a pooled GL buffer, uploaded when dirty and bound by binding
// index. An entry's index is its handle for the set's life. Entries can carry per-eye alternates
// for single-pass stereo rendering.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"

class ConstantBufferSetGLES
{
public:
    static uint64_t MakeKey(uint32_t size, uint32_t nameID) { return (static_cast<uint64_t>(size) << 32) | nameID; }

    ConstantBufferSetGLES() = default;
    ~ConstantBufferSetGLES();
    ConstantBufferSetGLES(const ConstantBufferSetGLES&) = delete;
    ConstantBufferSetGLES& operator=(const ConstantBufferSetGLES&) = delete;

    // Gives every buffer back to the pool and empties the set.
    void Clear();
    // The index of a key, -1 when absent.
    int32_t FindIndex(uint64_t key) const;
    // An existing key gets its CPU copy overwritten (when data is given) and becomes dirty; a new
    // key gets a zeroed copy of the key's size. Returns the index.
    int32_t CreateOrUpdate(uint64_t key, const void* data, uint32_t length);
    // Out-of-range indices are ignored by the three below.
    void SetBinding(int32_t index, int32_t binding);
    // Marks the entry dirty only when the bytes change.
    void SetData(int32_t index, uint32_t offset, const void* data, uint32_t length);
    // The combined key's entry takes the left and right keys' entries as its alternates.
    void LinkEyes(uint64_t leftKey, uint64_t rightKey, uint64_t combinedKey);
    // Uploads dirty entries and binds bound ones; eye 0 or 1 uses that alternate where one exists
    // (with skipIdentical, an entry whose alternates are equal is skipped), eye 2 the entry itself.
    void Apply(int32_t eye, bool skipIdentical);
    // Marks every bound entry's buffer as used by this frame's draws.
    void MarkUsed();

    int32_t GetCount() const { return static_cast<int32_t>(m_Entries.size()); }
    int32_t GetBinding(int32_t index) const { return m_Entries[index].binding; }
    bool IsDirty(int32_t index) const { return m_Entries[index].dirty; }
    const std::vector<uint8_t>& GetData(int32_t index) const { return m_Entries[index].data; }
    DataBufferGLES* GetBuffer(int32_t index) const { return m_Entries[index].buffer; }

private:
    struct Entry
    {
        uint64_t key;
        int32_t left = -1, right = -1;
        std::vector<uint8_t> data;
        DataBufferGLES* buffer = nullptr;
        int32_t binding = -1;
        bool dirty = true;
    };

    bool IsValid(int32_t index) const { return index >= 0 && index < GetCount(); }
    void Upload(Entry& entry);

    std::vector<Entry> m_Entries;
};
