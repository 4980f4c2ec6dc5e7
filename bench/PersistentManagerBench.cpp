// Whole-file loads through the persistent manager: one serialized file of 100,000 small objects
// loaded into integrated objects (every object produced, read with the binary transfer through
// the 1 MiB read-ahead blocks, registered and awoken), with IDs from the remapper one by one and
// with the file's preallocated range, against reading the same bytes with ReadFromFile alone
// (the plain file read, what the load costs beyond getting the bytes) and against copying the
// file's bytes in memory (memcpy). Each load starts from a fresh manager, so the file's metadata
// is parsed and every ID is made within the timing.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
constexpr int64_t kObjectCount = 100000;

// A small object: a few values and a reference to the next object of the file.
class BenchLoadedObject : public Object
{
    VZ_DECLARE_OBJECT_CLASS(BenchLoadedObject, Object)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit BenchLoadedObject(MemLabelId label)
        : Object(label)
    {
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(weight, "m_Weight");
        transfer.Transfer(position, "m_Position");
        transfer.Transfer(next, "m_Next");
    }

    int32_t value = 0;
    float weight = 0;
    Vector3f position{0, 0, 0};
    PPtr<Object> next;
};
}

VZ_DEFINE_OBJECT_CLASS(BenchLoadedObject)
VZ_IMPLEMENT_OBJECT_SERIALIZE(BenchLoadedObject)

void BenchLoadedObject::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<BenchLoadedObject>(row, false));
}

namespace
{
std::string s_Path;
uint64_t s_FileSize = 0;

// Objects 1 ... kObjectCount, each referring to the next, written as the data builder writes them.
void WriteFile()
{
    char folder[] = "/tmp/vuzad-pm-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        abort();
    s_Path = std::string(folder) + "/level0";
    CreatePathNamePersistentManager();
    PersistentManager& manager = *GetPersistentManager();
    SerializedFileWriter writer;
    {
        PersistentManager::WriteNameSpaceScope scope(manager, s_Path.c_str(), writer);
        const ClassType& type = BenchLoadedObject::GetClassTypeStatic();
        const int32_t typeIndex = writer.AddType(type.classID, nullptr);
        for (int64_t pathID = 1; pathID <= kObjectCount; ++pathID)
        {
            const InstanceID id = manager.GetInstanceIDFromPathAndFileID(s_Path.c_str(), pathID);
            BenchLoadedObject* object = static_cast<BenchLoadedObject*>(Object::Produce(&type, &type, id, kMemBaseObject, kCreateDefault));
            object->value = static_cast<int32_t>(pathID);
            object->weight = 0.5f * static_cast<float>(pathID);
            object->position = Vector3f(1, 2, 3);
            object->next = PPtr<Object>(manager.GetInstanceIDFromPathAndFileID(s_Path.c_str(), pathID % kObjectCount + 1));
            BlockMemoryCacheWriter sink(kMemTempAlloc);
            BinaryWriteTransfer write(kSerializedFileTransfer);
            write.GetCachedWriter().Open(&sink);
            object->VirtualRedirectTransfer(write);
            write.GetCachedWriter().Close();
            std::vector<uint8_t> bytes(sink.GetLength());
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<uint8_t>(sink.GetBlocks()[i / sink.GetBlockSize()][i % sink.GetBlockSize()]);
            writer.AddObject(pathID, typeIndex, bytes.data(), bytes.size());
            DestroySingleObject(object);
        }
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!writer.Write(bytes) || !WriteBytesToFile(bytes.data(), bytes.size(), s_Path.c_str()))
        abort();
    s_FileSize = bytes.size();
    DestroyPersistentManager();
}

void DestroyLoadedObjects()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(BenchLoadedObject::GetClassTypeStatic(), objects, false);
    for (Object* object : objects)
        DestroySingleObjectNoPersistence(object);
}

void LoadWholeFile(benchmark::State& state, int32_t options)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        CreatePathNamePersistentManager();
        state.ResumeTiming();
        PersistentManager& manager = *GetPersistentManager();
        manager.LoadFileCompletelyThreaded(s_Path.c_str(), nullptr, nullptr, -1, options, nullptr, kLockFlagNone);
        benchmark::DoNotOptimize(manager.IntegrateAllThreadedObjects());
        state.PauseTiming();
        DestroyLoadedObjects();
        DestroyPersistentManager();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s_FileSize));
}

void BM_LoadWholeFile_Vuzad(benchmark::State& state)
{
    LoadWholeFile(state, kLoadFileDefault);
}

void BM_LoadWholeFilePreallocated_Vuzad(benchmark::State& state)
{
    LoadWholeFile(state, kLoadFilePreallocateIDs);
}

// The peer: the same bytes into memory in one plain read.
void ReadTheBytes(benchmark::State& state)
{
    std::vector<uint8_t> buffer(s_FileSize);
    for (auto _ : state)
    {
        if (!ReadFromFile(s_Path.c_str(), buffer.data(), 0, s_FileSize))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s_FileSize));
}

void BM_LoadWholeFile_ReadFileRange(benchmark::State& state)
{
    ReadTheBytes(state);
}

void BM_LoadWholeFilePreallocated_ReadFileRange(benchmark::State& state)
{
    ReadTheBytes(state);
}

// The bytes of the file, copied from one buffer into another.
void BM_LoadWholeFile_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> file(s_FileSize);
    std::vector<uint8_t> copy(s_FileSize);
    if (!ReadFromFile(s_Path.c_str(), file.data(), 0, s_FileSize))
        state.SkipWithError("read failed");
    for (auto _ : state)
    {
        memcpy(copy.data(), file.data(), s_FileSize);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s_FileSize));
}
}

BENCHMARK(BM_LoadWholeFile_Vuzad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWholeFile_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWholeFile_ReadFileRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWholeFilePreallocated_Vuzad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWholeFilePreallocated_ReadFileRange)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    ExecuteStaticInitializations();
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    RegisterObjectModelLibrary();
    RegisterAllClasses();
    BenchLoadedObject::RegisterClass({"Bench", "BenchLoadedObject", 1999900201, ""});
    GetTypeManager().InitializeAllTypes();
    ClassIDRemap::Build();
    WriteFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unlink(s_Path.c_str());
    rmdir(s_Path.substr(0, s_Path.rfind('/')).c_str());
    return 0;
}
