// Whole-file loads through the persistent manager: serialized files of 10^3, 10^4 and 10^5 small
// objects (the argument; per-object rates compared across the sizes show whether a load grows
// faster than its file), each loaded into integrated objects (every object produced, read with the binary transfer through
// the 1 MiB read-ahead blocks, registered and awoken), with IDs from the remapper one by one and
// with the file's preallocated range, against reading the same bytes with ReadFromFile alone
// (the plain file read, what the load costs beyond getting the bytes) and against copying the
// file's bytes in memory (memcpy), and against the floor: the copy plus the work the load must do
// per object, written out for this one file. Each load starts from a fresh manager, so the file's
// metadata is parsed and every ID is made within the timing.
#include <benchmark/benchmark.h>
#include <algorithm>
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
#include "Runtime/Utilities/RadixSort.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// The file sizes in objects.
constexpr int64_t kObjectCounts[] = {1000, 10000, 100000};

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
// One written file of each size, in the order of kObjectCounts.
struct BenchFile
{
    int64_t objectCount;
    std::string path;
    uint64_t size;
};
std::vector<BenchFile> s_Files;
std::string s_Folder;

const BenchFile& FileOf(const benchmark::State& state)
{
    for (const BenchFile& file : s_Files)
        if (file.objectCount == state.range(0))
            return file;
    abort();
}

// Objects 1 ... objectCount, each referring to the next, written as the data builder writes them.
void WriteFile(int64_t objectCount)
{
    const std::string path = s_Folder + "/level" + std::to_string(objectCount);
    CreatePathNamePersistentManager();
    PersistentManager& manager = *GetPersistentManager();
    SerializedFileWriter writer;
    {
        PersistentManager::WriteNameSpaceScope scope(manager, path.c_str(), writer);
        const ClassType& type = BenchLoadedObject::GetClassTypeStatic();
        const int32_t typeIndex = writer.AddType(type.classID, nullptr);
        for (int64_t pathID = 1; pathID <= objectCount; ++pathID)
        {
            const InstanceID id = manager.GetInstanceIDFromPathAndFileID(path.c_str(), pathID);
            BenchLoadedObject* object = static_cast<BenchLoadedObject*>(Object::Produce(&type, &type, id, kMemBaseObject, kCreateDefault));
            object->value = static_cast<int32_t>(pathID);
            object->weight = 0.5f * static_cast<float>(pathID);
            object->position = Vector3f(1, 2, 3);
            object->next = PPtr<Object>(manager.GetInstanceIDFromPathAndFileID(path.c_str(), pathID % objectCount + 1));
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
    if (!writer.Write(bytes) || !WriteBytesToFile(bytes.data(), bytes.size(), path.c_str()))
        abort();
    s_Files.push_back(BenchFile{objectCount, path, bytes.size()});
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
    const BenchFile& file = FileOf(state);
    for (auto _ : state)
    {
        state.PauseTiming();
        CreatePathNamePersistentManager();
        state.ResumeTiming();
        PersistentManager& manager = *GetPersistentManager();
        manager.LoadFileCompletelyThreaded(file.path.c_str(), nullptr, nullptr, -1, options, nullptr, kLockFlagNone);
        benchmark::DoNotOptimize(manager.IntegrateAllThreadedObjects());
        state.PauseTiming();
        DestroyLoadedObjects();
        DestroyPersistentManager();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * file.objectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size));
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
    const BenchFile& file = FileOf(state);
    std::vector<uint8_t> buffer(file.size);
    for (auto _ : state)
    {
        if (!ReadFromFile(file.path.c_str(), buffer.data(), 0, file.size))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * file.objectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size));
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
    const BenchFile& file = FileOf(state);
    std::vector<uint8_t> bytes(file.size);
    std::vector<uint8_t> copy(file.size);
    if (!ReadFromFile(file.path.c_str(), bytes.data(), 0, file.size))
        state.SkipWithError("read failed");
    for (auto _ : state)
    {
        memcpy(copy.data(), bytes.data(), file.size);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * file.objectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size));
}
}

namespace
{
// The floor of a whole-file load: the work every load of these objects must do, written out for
// this one file with nothing else. The file's bytes are copied (the memcpy peer), and per object:
// the remapper makes its ID (two ordered-map inserts), the object is produced unregistered, it
// enters an activation queue (instance-ID hash map under a mutex, which the read happens
// outside), its fields are read from the copied bytes with its reference resolved through the
// remapper, and it is marked read; then the queue is walked into instance-ID order, every object
// registered (ID map and per-class set), resolved again, repaired and awoken, and the queue
// emptied. Stored objects are 32 bytes each, at the end of the file in path-ID order.
constexpr size_t kStoredObjectBytes = 32;

bool StoredObjectsAtEnd(const std::vector<uint8_t>& bytes, int64_t objectCount)
{
    if (bytes.size() < kStoredObjectBytes * objectCount)
        return false;
    const uint8_t* first = bytes.data() + bytes.size() - kStoredObjectBytes * objectCount;
    for (int64_t pathID = 1; pathID <= objectCount; pathID += objectCount / 7)
    {
        int32_t value = 0;
        int64_t next = 0;
        memcpy(&value, first + (pathID - 1) * kStoredObjectBytes, 4);
        memcpy(&next, first + (pathID - 1) * kStoredObjectBytes + 24, 8);
        if (value != pathID || next != pathID % objectCount + 1)
            return false;
    }
    return true;
}

void BM_LoadWholeFile_Floor(benchmark::State& state)
{
    const BenchFile& file = FileOf(state);
    std::vector<uint8_t> bytes(file.size);
    std::vector<uint8_t> copy(file.size);
    if (!ReadFromFile(file.path.c_str(), bytes.data(), 0, file.size) || !StoredObjectsAtEnd(bytes, file.objectCount))
    {
        state.SkipWithError("unexpected file layout");
        return;
    }
    const ClassType& type = BenchLoadedObject::GetClassTypeStatic();
    typedef hash_map<InstanceID, ThreadedObjectEntry> ActivationQueue;
    Mutex integrationMutex;
    for (auto _ : state)
    {
        state.PauseTiming();
        Remapper* remapper = new Remapper();
        state.ResumeTiming();
        memcpy(copy.data(), bytes.data(), file.size);
        const uint8_t* stored = copy.data() + file.size - kStoredObjectBytes * file.objectCount;
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        ids.reserve(file.objectCount);
        for (int64_t pathID = 1; pathID <= file.objectCount; ++pathID)
            ids.push_back(remapper->FileObjectToInstanceID(FileObjectID{0, pathID}));

        // Table memory is asked for a run ahead of its use, as the engine does.
        constexpr size_t kRun = 16;
        ActivationQueue queue(kMemHashMap);
        queue.reserve(file.objectCount);
        for (int64_t i = 0; i < file.objectCount; ++i)
        {
            if (i % kRun == 0)
            {
                MutexAutoLock lock(integrationMutex);
                for (int64_t ahead = i; ahead < std::min<int64_t>(file.objectCount, i + kRun); ++ahead)
                    queue.prefetch(ids[ahead]);
            }
            BenchLoadedObject* object =
                static_cast<BenchLoadedObject*>(Object::Produce(nullptr, &type, ids[i], kMemBaseObject, kCreateFromLoadingThread));
            {
                MutexAutoLock lock(integrationMutex);
                ThreadedObjectEntry& entry = queue[ids[i]];
                entry.object = object;
                entry.loadRequested = true;
            }
            const uint8_t* fields = stored + i * kStoredObjectBytes;
            memcpy(&object->value, fields, 4);
            memcpy(&object->weight, fields + 4, 4);
            memcpy(&object->position, fields + 8, 12);
            int64_t next = 0;
            memcpy(&next, fields + 24, 8);
            object->next = PPtr<Object>(remapper->FileObjectToInstanceID(FileObjectID{0, next}));
            MutexAutoLock lock(integrationMutex);
            queue[ids[i]].isRead = true;
        }

        dynamic_array<std::pair<InstanceID, Object*>> read(kMemTempAlloc);
        dynamic_array<std::pair<InstanceID, Object*>> scratch(kMemTempAlloc);
        dynamic_array<Object*> objects(kMemTempAlloc);
        {
            MutexAutoLock lock(integrationMutex);
            read.reserve(queue.size());
            for (const auto& entry : queue)
                read.push_back(std::make_pair(entry.first, entry.second.object));
            queue.clear();
        }
        scratch.resize_uninitialized(read.size(), true);
        RadixSortByInt32Key(read.data(), scratch.data(), read.size(), [](const std::pair<InstanceID, Object*>& entry) { return entry.first; });
        objects.reserve(read.size());
        for (const auto& entry : read)
            objects.push_back(entry.second);
        {
            ObjectCreationLock lock;
            Object::RegisterInstanceIDsWithClassType(objects.data(), objects.size());
        }
        Object* found[kRun];
        InstanceID runIDs[kRun];
        for (size_t first = 0; first < read.size(); first += kRun)
        {
            const size_t count = std::min(kRun, read.size() - first);
            for (size_t i = 0; i < count; ++i)
                runIDs[i] = read[first + i].first;
            FindRegisteredObjects(runIDs, count, found);
            for (size_t i = 0; i < count; ++i)
                __builtin_prefetch(found[i]);
            for (size_t i = 0; i < count; ++i)
                found[i]->CheckConsistency();
        }
        for (size_t first = 0; first < read.size(); first += kRun)
        {
            const size_t count = std::min(kRun, read.size() - first);
            for (size_t i = 0; i < count; ++i)
            {
                runIDs[i] = read[first + i].first;
                __builtin_prefetch(read[first + i].second);
            }
            PrefetchRegisteredObjects(runIDs, count);
            for (size_t i = 0; i < count; ++i)
                if (Object* object = FindRegisteredObject(runIDs[i]))
                    object->AwakeFromLoad(kAwakeFromLoadReadFromFile);
        }
        benchmark::DoNotOptimize(objects.data());
        state.PauseTiming();
        DestroyLoadedObjects();
        delete remapper;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * file.objectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size));
}
}

namespace
{
// Each benchmark at each file size.
void Sizes(benchmark::internal::Benchmark* benchmark)
{
    for (const int64_t objectCount : kObjectCounts)
        benchmark->Arg(objectCount);
    benchmark->Unit(benchmark::kMillisecond);
}
}

BENCHMARK(BM_LoadWholeFile_Vuzad)->Apply(Sizes);
BENCHMARK(BM_LoadWholeFile_Floor)->Apply(Sizes);
BENCHMARK(BM_LoadWholeFile_Memcpy)->Apply(Sizes);
BENCHMARK(BM_LoadWholeFile_ReadFileRange)->Apply(Sizes);
BENCHMARK(BM_LoadWholeFilePreallocated_Vuzad)->Apply(Sizes);
BENCHMARK(BM_LoadWholeFilePreallocated_ReadFileRange)->Apply(Sizes);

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
    char folder[] = "/tmp/vuzad-pm-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    s_Folder = folder;
    for (const int64_t objectCount : kObjectCounts)
        WriteFile(objectCount);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const BenchFile& file : s_Files)
        unlink(file.path.c_str());
    rmdir(folder);
    return 0;
}
