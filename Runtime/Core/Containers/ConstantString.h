#pragma once
// An immutable, reference-counted string handle for object names and other rarely changing
// texts. Names found in the common string buffer are pointed at and never counted or freed;
// any other text lives in a heap block {32-bit count, 32-bit label, characters, 0} whose
// characters the handle points at. Copies share the block; the count changes atomically, so
// copies may be made and released on several threads (one handle is not synchronised).
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class ConstantString
{
public:
    // The common buffer's empty string.
    ConstantString();
    ConstantString(const char* text, MemLabelId label);
    ConstantString(const ConstantString& other);
    ConstantString& operator=(const ConstantString& other);
    ~ConstantString() { Release(); }

    // The common copy when the text is common, otherwise a new block under the label. The new
    // value is in place before the old one is released, so a handle may be given its own text.
    void assign(const char* chars, size_t length, MemLabelId label);
    void assign(const char* text, MemLabelId label);
    // Drops this handle's reference; the last one frees the block. c_str() is null afterwards
    // until the next assignment.
    void Release();

    const char* c_str() const { return m_Buffer; }
    // True when the characters live in a counted heap block.
    bool IsHeapBlock() const;
    // The block's reference count (0 for common or released strings).
    int32_t GetRefCount() const;

    static constexpr size_t kHeaderSize = 8;

private:
    const char* m_Buffer;
};
