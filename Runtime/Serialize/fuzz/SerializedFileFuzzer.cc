// Fuzz target of opening and reading serialized files: the input (after one byte whose bit 0
// asks for the built-in resources option) is a file in the memory file system. It is opened;
// a file that opens must keep the promises the reader's checks give (path IDs ascending, type
// and script indexes in range, objects inside the file), and every object is read into a fuzz
// record object. No single allocation may be sized by the file beyond what its bytes can hold.
#include <sanitizer/allocator_interface.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Serialize/fuzz/SerializedFileFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/Threads/EndOfFrameCallback.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
const char kPath[] = "mem:/fuzz/level0";

// The largest single allocation while the flag is set.
std::atomic<bool> s_Measuring{false};
std::atomic<size_t> s_LargestAllocation{0};

void OnMalloc(const volatile void*, size_t size)
{
    if (!s_Measuring.load(std::memory_order_relaxed))
        return;
    size_t largest = s_LargestAllocation.load(std::memory_order_relaxed);
    while (size > largest && !s_LargestAllocation.compare_exchange_weak(largest, size, std::memory_order_relaxed))
    {
    }
}

void OnFree(const volatile void*) {}

void StartOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    serialized_file_fuzz::StartEngine();
    CreateVirtualFileSystem();
    GetVirtualFileSystem()->Mount(GetVirtualFileSystem()->GetMemoryFileSystem());
    CreateAsyncReadManager();
    __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
}

void WriteFile(const uint8_t* data, size_t size)
{
    MemoryFileSystem& memory = *GetVirtualFileSystem()->GetMemoryFileSystem();
    FileEntryData file;
    file.SetPathForHandler(kPath, &memory);
    uint64_t written = 0;
    VZ_FUZZ_CHECK(memory.Open(file, kFileWrite, 0));
    memory.Write(file, size, data, written);
    memory.Close(file);
}

void CheckAndRead(SerializedFile& file, size_t fileSize)
{
    const auto& types = file.GetTypes();
    const auto& objects = file.GetObjects();
    for (const SerializedType& type : types)
        VZ_FUZZ_CHECK(type.m_ScriptTypeIndex >= -1 && type.m_ScriptTypeIndex < static_cast<int32_t>(file.GetScriptTypes().size()));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const SerializedObjectRecord& object = objects[i];
        VZ_FUZZ_CHECK(i == 0 || objects[i - 1].m_PathID < object.m_PathID);
        VZ_FUZZ_CHECK(object.m_TypeIndex < types.size());
        VZ_FUZZ_CHECK(static_cast<uint64_t>(object.m_ByteStart) + object.m_ByteSize <= fileSize);
    }
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const int64_t pathID = objects[i].m_PathID;
        VZ_FUZZ_CHECK(file.IsAvailable(pathID));
        FuzzRecordObject object(kMemBaseObject);
        const TypeTree* stored = nullptr;
        bool tolerant = false;
        file.ReadObject(pathID, serialized_file::kReadModeLoading, true, &stored, &tolerant, object);
        VZ_FUZZ_CHECK(!tolerant || stored != nullptr);
        const ClassType* type = nullptr;
        LocalFileObjectID script;
        MemLabelId label;
        VZ_FUZZ_CHECK(file.GetObjectInfo(pathID, type, script, label));
        VZ_FUZZ_CHECK(type == file.GetClassTypeOfObject(pathID));
    }
    dynamic_array<int64_t> producible(kMemTempAlloc);
    file.GetProducibleObjectIDs(producible);
    VZ_FUZZ_CHECK(producible.size() <= objects.size());
    VZ_FUZZ_CHECK(file.GetHighestPathID() == (objects.empty() ? 0 : objects.back().m_PathID));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    StartOnce();
    if (size == 0)
        return 0;
    const uint32_t options = serialized_file::kOptionAlwaysSet | ((data[0] & 1) != 0 ? serialized_file::kOptionBuiltinResources : 0);
    WriteFile(data + 1, size - 1);

    s_LargestAllocation.store(0);
    s_Measuring.store(true);
    SerializedFile* file = VZ_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    const int32_t code = file->Init(core::string(kPath), ResourceImageGroup(), 7168, false, options);
    VZ_FUZZ_CHECK(code == serialized_file::kLoadSucceeded || code == serialized_file::kLoadUnknownError ||
                  code == serialized_file::kLoadNewerVersion);
    if (code == serialized_file::kLoadSucceeded)
        CheckAndRead(*file, size - 1);
    file->Release();
    s_Measuring.store(false);
    // Allocations follow the file's bytes (metadata, records, trees) and the reader's blocks.
    VZ_FUZZ_CHECK(s_LargestAllocation.load() <= (size_t(1) << 20) + 64 * size);
    // Cache tables replaced while reading are freed at a frame's end.
    EndOfFrameCallback::RunAll();
    return 0;
}
