// A small XR plug-in that the pre-initialisation tests load: its entry point fetches the pre-init
// interface from the registry it is given and registers a provider with fixed answers. It sees the
// engine only through the binary layouts of the registry, the interface and the provider record.
#include <cstdint>
#include <cstring>

namespace
{
struct InterfaceIdentifier
{
    uint64_t first;
    uint64_t second;
};

struct Interfaces
{
    void* (*FindInterface)(const InterfaceIdentifier* identifier);
    void (*AddInterface)(const InterfaceIdentifier* identifier, void* interface);
    void* (*FindInterfaceByWords)(uint64_t first, uint64_t second);
    void (*AddInterfaceByWords)(uint64_t first, uint64_t second, void* interface);
};

struct Provider
{
    void* userData;
    int32_t (*flags)(void* userData, uint64_t* flags);
    int32_t (*adapter)(void* userData, uint32_t rendererKind, uint64_t rendererData, uint64_t* adapter);
    int32_t (*names1)(void* userData, uint32_t capacity, uint32_t* count, char* buffer);
    int32_t (*names2)(void* userData, uint32_t capacity, uint32_t* count, char* buffer);
};

struct PreInitInterface
{
    void (*RegisterPreInitProvider)(const Provider* provider);
};

int s_UserData = 7;

int32_t Flags(void* userData, uint64_t* flags)
{
    *flags = 0x2A00u + static_cast<uint64_t>(*static_cast<int*>(userData));
    return 0;
}

int32_t Adapter(void* userData, uint32_t rendererKind, uint64_t rendererData, uint64_t* adapter)
{
    *adapter = rendererData + rendererKind;
    return 0;
}

// Two names, each with its NUL, when they fit.
int32_t Names(uint32_t capacity, uint32_t* count, char* buffer, const char* names, uint32_t size, uint32_t nameCount)
{
    if (capacity < size)
        return 1;
    memcpy(buffer, names, size);
    *count = nameCount;
    return 0;
}

int32_t Names1(void*, uint32_t capacity, uint32_t* count, char* buffer)
{
    return Names(capacity, count, buffer, "left\0right", 11, 2);
}

int32_t Names2(void*, uint32_t capacity, uint32_t* count, char* buffer)
{
    return Names(capacity, count, buffer, "extension", 10, 1);
}
}

extern "C" __attribute__((visibility("default"))) void ZIZADPreInit(Interfaces* interfaces);

void ZIZADPreInit(Interfaces* interfaces)
{
    void* found = interfaces->FindInterfaceByWords(0x4E5EB567159F4848ull, 0x9969601F505A455Eull);
    if (found == nullptr)
        return;
    const Provider provider = {&s_UserData, &Flags, &Adapter, &Names1, &Names2};
    static_cast<PreInitInterface*>(found)->RegisterPreInitProvider(&provider);
}
