#pragma once
// A byte stream for the kit's cooked meshes, over memory of its own (written, then read) or over
// caller memory (only read). Reads never go past the bytes written (for caller memory: its length).
#include <cstddef>
#include <cstdint>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Allocator/MemoryManager.h"

class MemoryStream : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    // Over caller memory of that length: not owned, read only.
    MemoryStream(const uint8_t* data, uint32_t length);
    // Over a fresh buffer of that capacity (16-byte aligned, owned) under the label.
    MemoryStream(uint32_t capacity, MemLabelId label);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Appends; a write that does not fit grows the buffer by 4096 bytes, or by twice the write's
    // length when that is larger. Refused (0) on caller memory.
    physx::PxU32 write(const void* source, physx::PxU32 count) override;
    physx::PxU32 read(void* destination, physx::PxU32 count) override;

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetWrittenBytes() const { return m_Written; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Written = 0;
    uint32_t m_ReadPosition = 0;
    bool m_Owned = false;
    MemLabelId m_Label;
};
