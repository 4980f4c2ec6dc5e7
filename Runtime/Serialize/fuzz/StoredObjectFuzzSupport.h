#pragma once
// Stored objects in the fuzz targets of their readers: an object of a class made with the
// temporary label, read by the binary reader or the tolerant one from one allocation of exactly
// the input's bytes, and written back, so that a target can walk what was read and check that it
// writes and reads back to the same bytes.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace fuzz_support
{
template<typename T>
struct TemporaryDeleter
{
    void operator()(T* object) const { VZ_DELETE(object, kMemTempAlloc); }
};
template<typename T>
using TemporaryObject = std::unique_ptr<T, TemporaryDeleter<T>>;

// The input's bytes in one allocation of exactly their size, as a block source, so that a read
// past them is caught.
class ExactBytes
{
public:
    ExactBytes(const uint8_t* data, size_t size)
        : m_Block(new char[size == 0 ? 1 : size])
        , m_Blocks{m_Block.get()}
        , m_Source(m_Blocks, size, size == 0 ? 1 : size)
    {
        std::copy(data, data + size, m_Block.get());
    }
    CacheReaderBase* Source() { return &m_Source; }

private:
    std::unique_ptr<char[]> m_Block;
    char* m_Blocks[1];
    MemoryCacherReadBlocks m_Source;
};

// Runs read(transfer) with a binary reader over exactly the input's bytes.
template<typename Read>
void ReadBinary(const uint8_t* data, size_t size, Read read)
{
    ExactBytes bytes(data, size);
    BinaryReadTransfer transfer(kNoTransferInstructionFlags, kMemTempAlloc);
    transfer.GetCachedReader().Open(bytes.Source(), 0, size);
    read(transfer);
    transfer.GetCachedReader().Close();
}

// Runs read(transfer) with a tolerant reader over exactly the input's bytes against the stored tree.
template<typename Read>
void ReadTolerantly(const TypeTree& tree, const uint8_t* data, size_t size, Read read)
{
    ExactBytes bytes(data, size);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Prepare(tree.Root(), 0, size, kNoTransferInstructionFlags, kMemTempAlloc);
    reader.Open(bytes.Source(), 0, size);
    read(transfer);
    reader.Close();
}

template<typename T>
TemporaryObject<T> ReadStored(const uint8_t* data, size_t size)
{
    TemporaryObject<T> object(VZ_NEW(T, kMemTempAlloc)(kMemTempAlloc));
    ReadBinary(data, size, [&](BinaryReadTransfer& t) { object->VirtualRedirectTransfer(t); });
    return object;
}

// Tolerant inputs start with a header: a little-endian node index and a version. That node of the
// stored tree gets the version (0 keeps it), so that the upgrades of older data are reached.
struct StoredTreeEdit
{
    static constexpr size_t kSize = 3;
    uint16_t node = 0;
    uint8_t version = 0;

    static StoredTreeEdit From(const uint8_t* header) { return {static_cast<uint16_t>(header[0] | header[1] << 8), header[2]}; }
    void Apply(TypeTree& tree) const
    {
        if (version != 0 && tree.GetNodeCount() > 0)
            tree.GetNode(static_cast<int32_t>(node % tree.GetNodeCount())).m_Version = version;
    }
};

// The object read tolerantly against the stored tree its class writes today, edited. Its class
// must be registered (StartObjectClasses): the tree's root is named by it.
template<typename T>
TemporaryObject<T> ReadStoredTolerantly(const uint8_t* data, size_t size, const StoredTreeEdit& edit)
{
    TemporaryObject<T> object(VZ_NEW(T, kMemTempAlloc)(kMemTempAlloc));
    TypeTree tree(kMemTempAlloc);
    TypeTreeGenerator generator(tree, kNoTransferInstructionFlags, object.get(), static_cast<int32_t>(sizeof(T)));
    object->VirtualRedirectTransfer(generator);
    edit.Apply(tree);
    ReadTolerantly(tree, data, size, [&](SafeBinaryRead& t) { object->VirtualRedirectTransfer(t); });
    return object;
}

// Once per process: memory, the static initialisations, the object model's classes and those
// registerClasses adds (a library's bindings, or a class registered with its table row), their
// class hooks, the class-ID remap and the stored-type conversions, as the tolerant reads of a
// loading player have them.
inline void StartObjectClasses(void (*registerClasses)())
{
    static const bool started = [registerClasses] {
        SetCurrentThreadAsMainThread();
        InitializeMemory();
        ExecuteStaticInitializations();
        RegisterObjectModelLibrary();
        registerClasses();
        RegisterAllClasses();
        GetTypeManager().InitializeAllTypes();
        GetTypeManager().CallInitializeClass();
        ClassIDRemap::Build();
        RegisterAllowedTypeConversions([](int32_t classID) {
            const ClassType* type = GetTypeManager().FindByClassID(classID);
            return type != nullptr ? type : GetTypeManager().GetOrCreateUnregisteredType(classID);
        });
        return true;
    }();
    (void)started;
}

// The kinds of read an input asks for with its first byte (its lowest bit).
enum StoredReadKind : uint8_t
{
    kBinaryRead = 0,
    kTolerantRead = 1,
};

// The input as the object its first byte asks for: the rest read in binary, or a tree edit and
// the rest read tolerantly; null when the input is too short for its header.
template<typename T>
TemporaryObject<T> ReadStoredOfEitherKind(const uint8_t* data, size_t size)
{
    if (size == 0)
        return nullptr;
    if ((data[0] & 1) == kBinaryRead)
        return ReadStored<T>(data + 1, size - 1);
    if (size < 1 + StoredTreeEdit::kSize)
        return nullptr;
    return ReadStoredTolerantly<T>(data + 1 + StoredTreeEdit::kSize, size - 1 - StoredTreeEdit::kSize, StoredTreeEdit::From(data + 1));
}

// A seed for ReadStoredOfEitherKind: the kind byte (a tolerant seed with a header that keeps
// the tree), then the stored bytes.
inline std::vector<uint8_t> SeedOfKind(StoredReadKind kind, std::vector<uint8_t> stored)
{
    std::vector<uint8_t> header{kind};
    if (kind == kTolerantRead)
        header.resize(1 + StoredTreeEdit::kSize, 0);
    stored.insert(stored.begin(), header.begin(), header.end());
    return stored;
}

// A tolerant seed whose header gives the stored tree's root the version (data of an older build).
inline std::vector<uint8_t> SeedOfVersion(std::vector<uint8_t> stored, uint8_t version)
{
    std::vector<uint8_t> seed = SeedOfKind(kTolerantRead, std::move(stored));
    seed[StoredTreeEdit::kSize] = version; // the header's last byte, after the kind and the node
    return seed;
}

// Writes the seeds of one stored form into folder: name (read in binary), name-tolerant, and
// name-version<v> for each older version; false when a file cannot be written.
inline bool WriteSeedsOfEitherKind(const char* folder, const std::string& name, const std::vector<uint8_t>& stored,
                                   std::initializer_list<uint8_t> versions = {})
{
    bool written =
        WriteSeed(folder, name, SeedOfKind(kBinaryRead, stored)) && WriteSeed(folder, name + "-tolerant", SeedOfKind(kTolerantRead, stored));
    for (const uint8_t version : versions)
        written = written && WriteSeed(folder, name + "-version" + std::to_string(version), SeedOfVersion(stored, version));
    return written;
}

template<typename T>
std::vector<uint8_t> WriteStored(T& object)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { object.VirtualRedirectTransfer(t); });
}

// Checks that what was read writes and reads back to the same bytes.
template<typename T>
void CheckWritesBack(T& object)
{
    const std::vector<uint8_t> written = WriteStored(object);
    TemporaryObject<T> again = ReadStored<T>(written.data(), written.size());
    VZ_FUZZ_CHECK(WriteStored(*again) == written);
}

// Reads the input as a stored T, hands it to walk, and checks that it writes back.
template<typename T, typename Walk>
void CheckStoredForm(const uint8_t* data, size_t size, Walk walk)
{
    TemporaryObject<T> object = ReadStored<T>(data, size);
    walk(*object);
    CheckWritesBack(*object);
}

// As CheckStoredForm, with the read the first byte asks for (ReadStoredOfEitherKind).
template<typename T, typename Walk>
void CheckStoredFormOfEitherKind(const uint8_t* data, size_t size, Walk walk)
{
    TemporaryObject<T> object = ReadStoredOfEitherKind<T>(data, size);
    if (object == nullptr)
        return;
    walk(*object);
    CheckWritesBack(*object);
}
}
