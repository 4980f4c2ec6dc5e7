#pragma once
// A whole companion file of a serialized file ("resS"-style resource data) loaded into one
// buffer; a serialized file keeps up to three and hands them to the readers it opens.
#include <cstdint>
#include "Runtime/Core/Containers/StringRef.h"

class ResourceImage
{
public:
    explicit ResourceImage(core::string_ref path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const uint8_t* GetData() const { return m_Buffer; }
    uint32_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Buffer = nullptr;
    uint32_t m_Size = 0;
};

// The resource images of the serialized file an object is read from; entries may be null.
struct ResourceImageGroup
{
    static constexpr int kCount = 3;
    ResourceImage* resourceImages[kCount] = {nullptr, nullptr, nullptr};
};
