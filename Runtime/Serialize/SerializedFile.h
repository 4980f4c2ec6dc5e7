#pragma once
// One opened serialized file: a header, metadata describing the stored types (optionally with
// their type trees), the object table, the scripts the objects use and the other files their
// references point into, and the objects' bytes. The file owns its block reader and resource
// images and reads single objects on request: with the binary transfer when the stored layout
// equals the running class's, tolerantly against the stored tree otherwise. Object records are
// sorted by path ID, so objects are found by binary search.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializationCaching/ResourceImage.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/dynamic_block_array.h"

class BinaryReadTransfer;
class CacheReaderBase;
class Object;
class TypeTree;
struct ClassType;

namespace serialized_file
{
inline constexpr uint32_t kHeaderSize = 20;
inline constexpr int32_t kNewestFormatVersion = 20;
// The engine release whose layouts files without type trees must carry, and the build target.
inline constexpr char kEngineVersion[] = "2019.2.17f1";
inline constexpr int32_t kTargetPlatform = 9;
// Files of 4294967295 bytes or more cannot be loaded.
inline constexpr uint64_t kMaximumFileSize = 4294967295ull;

inline constexpr int32_t kMonoBehaviourClassID = 114;
// Objects of this class without a script are always read tolerantly.
inline constexpr int32_t kAlwaysTolerantClassID = 2089858483;
// A missing script class whose script is this object of the built-in default resources.
inline constexpr int64_t kDefaultResourcesScriptPathID = 12000;
inline constexpr int32_t kDefaultResourcesScriptClassID = 218;
inline constexpr char kDefaultResourcesPath[] = "library/vuzad default resources";
inline constexpr GUID kDefaultResourcesGUID = {{0, 0, 14, 0}};

// Open options.
inline constexpr uint32_t kOptionAlwaysSet = 0x00000100;
inline constexpr uint32_t kOptionBuiltinResources = 0x01000000;
// Hide flags of every object read from a built-in resources file.
inline constexpr uint32_t kBuiltinResourcesHideFlags = 0x3F;

// Load-error codes of an open.
enum LoadError : int32_t
{
    kLoadSucceeded = 0,
    kLoadUnknownError = -1,
    kLoadNewerVersion = 1,
    kLoadFileTooLarge = 2,
};

// ReadObject's mode for every object the loader reads: its references resolve among registered
// and queued objects.
inline constexpr int32_t kReadModeLoading = 1;
}

struct SerializedObjectRecord
{
    int64_t m_PathID;
    // Where the object's bytes start, relative to the file's start offset (data offset included).
    uint32_t m_ByteStart;
    uint32_t m_ByteSize;
    uint32_t m_TypeIndex;
};

struct SerializedType
{
    const ClassType* m_ClassType = nullptr; // null for an unknown class ID or -1
    Hash128 m_ScriptHash;
    Hash128 m_TypeHash;
    bool m_IsStripped = false;
    // False for a record re-typed from a placeholder: its stored tree is then not compared.
    bool m_MayCompareLayout = true;
    int16_t m_ScriptTypeIndex = -1;
    TypeTree* m_TypeTree = nullptr; // owned; null when the file carries no trees
    // -1 not yet known, 0 the stored tree equals the running class's, 1 it differs or cannot be compared.
    int32_t m_LayoutDiffers = -1;
    // The record this one was split from (another class or script), or -1. A split of the same
    // record with the same class, script and stripped flag is shared, never made twice.
    int32_t m_SplitFrom = -1;
};

struct LocalFileObjectID
{
    int32_t localFileIndex = 0; // 0 this file, i >= 1 external i
    int64_t pathID = 0;
};

struct ExternalReference
{
    core::string pathName;
    int32_t type = 0;
    GUID guid;
};

// The process-wide map from replaced class IDs to the classes that replaced them, built from
// the registered classes at engine start-up, before any file is opened, and read afterwards.
class ClassIDRemap
{
public:
    static void Build();
    static void Clear();
    // -1 for negative IDs; the replacing class's ID for a replaced one; any other ID unchanged.
    static int32_t Remap(int32_t classID);
};

class SerializedFile
{
public:
    explicit SerializedFile(MemLabelId label);
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens the file at path (starting at startOffset of it, limited to length bytes, or the
    // whole file for -1) and parses its metadata; takes the resource images. A load-error code
    // (0 on success); a failure is reported.
    int32_t Init(const core::string& path, const ResourceImageGroup& resourceImages, size_t cacheBlockSize, bool readAhead, uint32_t options,
                 uint32_t startOffset = 0, int64_t length = -1);
    static void ReportLoadError(const core::string& path, uint64_t fileSize, int32_t code);

    bool IsAvailable(int64_t pathID) const;
    const ClassType* GetClassTypeOfObject(int64_t pathID) const;
    int64_t GetHighestPathID() const;
    // The record of the stored object, null when there is none; it stays valid while the file is open.
    const SerializedObjectRecord* GetObjectRecord(int64_t pathID) const;
    // The object's class, the script reference of its type ({-1, 0} without one) and the file's label.
    bool GetObjectInfo(int64_t pathID, const ClassType*& classType, LocalFileObjectID& script, MemLabelId& label) const;
    void GetObjectInfo(const SerializedObjectRecord& record, const ClassType*& classType, LocalFileObjectID& script, MemLabelId& label) const;
    // Appends, in table order, the path IDs of the objects whose class can be produced.
    void GetProducibleObjectIDs(dynamic_array<int64_t>& out) const;
    // The same with each object's class (out and classes stay parallel).
    void GetProducibleObjectIDs(dynamic_array<int64_t>& out, dynamic_array<const ClassType*>& classes) const;

    // Reads the stored object into object (an absent path ID does nothing). storedTree receives
    // the type's stored tree, readTolerantly whether the tolerant reader was used.
    void ReadObject(int64_t pathID, int32_t mode, bool persistent, const TypeTree** storedTree, bool* readTolerantly, Object& object);
    // The same for a record of this file.
    void ReadObject(const SerializedObjectRecord& record, int32_t mode, bool persistent, const TypeTree** storedTree, bool* readTolerantly,
                    Object& object);

    void AddExternal(const ExternalReference& external);
    // Reads go through reader from now on; the reader replaced is returned, for the caller to put
    // back before the file is released (the file owns only the reader it made).
    CacheReaderBase* ExchangeReader(CacheReaderBase* reader);
    // For reads of many objects in a row (a whole-file load): until EndSequentialReads, binary
    // reads share one transfer, whose cursor keeps the block it holds from one object to the next
    // instead of releasing it and acquiring it again. Each object's read still starts at its own
    // bytes and is checked against its own size.
    void BeginSequentialReads();
    void EndSequentialReads();

    // Drops one reference (a new file holds one); the last one destroys the file, which was made
    // with VZ_NEW under its label.
    void Release();

    const dynamic_array<SerializedType>& GetTypes() const { return m_Types; }
    const dynamic_array<SerializedType>& GetReferenceTypes() const { return m_ReferenceTypes; }
    const dynamic_array<SerializedObjectRecord>& GetObjects() const { return m_Objects; }
    const dynamic_array<LocalFileObjectID>& GetScriptTypes() const { return m_ScriptTypes; }
    size_t GetExternalCount() const { return m_Externals.size(); }
    const ExternalReference& GetExternal(size_t index) const { return m_Externals[index]; }
    bool IsBigEndian() const { return m_IsBigEndian; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    uint32_t GetOptions() const { return m_Options; }
    MemLabelId GetMemoryLabel() const { return m_MemLabel; }
    bool IsKeptLoaded() const { return m_KeepLoaded || m_KeepLoadedForScene; }

private:
    void AppendProducibleObjects(dynamic_array<int64_t>& out, dynamic_array<const ClassType*>* classes) const;
    struct MetadataParse;

    ~SerializedFile();

    int32_t ReadHeader();
    bool ReadMetadata(const uint8_t* begin, const uint8_t* end, uint32_t version, uint32_t dataOffset, uint64_t objectLimit);
    bool ReadMetadataSwapped(const uint8_t* begin, const uint8_t* end, uint32_t version, uint32_t dataOffset, uint64_t objectLimit);
    template<bool kSwap>
    bool ParseMetadata(const uint8_t* begin, const uint8_t* end, uint32_t version, uint32_t dataOffset, uint64_t objectLimit);
    template<bool kSwap>
    bool ReadType(SerializedType& type, uint32_t version, bool typeTrees, MetadataParse& parse, int32_t& storedClassID);
    // Gives old formats' objects the type records their class and script say.
    bool ReconcileTypes(uint32_t version, MetadataParse& parse);
    bool ExtractScriptReference(const SerializedObjectRecord& object, LocalFileObjectID& script);
    int32_t FindOrAddType(const ClassType* classType, bool stripped, int16_t scriptTypeIndex, int32_t baseIndex);
    void RemapClassIDs();
    // The type record that objects of record typeIndex take after class remapping.
    int32_t RemappedTypeIndex(int32_t typeIndex);
    bool IsDefaultResourcesScript(int16_t scriptTypeIndex) const;
    const SerializedObjectRecord* FindObject(int64_t pathID) const;
    // FindObject by a binary search of the table.
    const SerializedObjectRecord* SearchObject(int64_t pathID) const;
    void ReportInvalidFile() const;
    void ReportLayoutMismatch(const ClassType* classType, uint32_t expected, size_t read, Object& object) const;
    void FreeTypes(dynamic_array<SerializedType>& types);
    // Reads one object with the shared transfer of sequential reads; the bytes it consumed.
    size_t ReadSequentially(size_t position, uint32_t size, int32_t options, MemLabelId label, Object& object);
    // Reads one object with a transfer of its own; the bytes it consumed.
    size_t ReadBinary(size_t position, uint32_t size, int32_t options, MemLabelId label, Object& object);
    // Reads one object against its type's stored tree, and reports a read past its bytes.
    void ReadTolerantly(const SerializedType& type, size_t position, uint32_t size, int32_t options, MemLabelId label, Object& object);
    // Sets whether the type's stored tree differs from the running class's layout.
    void CompareLayout(SerializedType& type, Object& object);
    // Gives back the block the shared transfer holds, before another reader takes the file's blocks.
    void ReleaseSequentialBlock();

    dynamic_array<SerializedType> m_Types;
    dynamic_array<SerializedType> m_ReferenceTypes;
    MemLabelId m_MemLabel;
    uint32_t m_StartOffset = 0;
    uint32_t m_AvailableBytes = 0;
    dynamic_array<SerializedObjectRecord> m_Objects;
    bool m_IsBigEndian = false;
    bool m_KeepLoaded = false;
    bool m_KeepLoadedForScene = false;
    uint32_t m_Options = 0;
    bool m_HasTypeTrees = true;
    int32_t m_TargetPlatform = -2;
    dynamic_array<LocalFileObjectID> m_ScriptTypes;
    dynamic_block_array<ExternalReference, 64> m_Externals;
    CacheReaderBase* m_Reader = nullptr;
    ResourceImageGroup m_ResourceImages;
    std::atomic<int32_t> m_RefCount{1};
    // The shared transfer of sequential reads (made at their first binary read), whether they are
    // on, whether its cursor is open on the file's reader, and whether a read is using it.
    BinaryReadTransfer* m_SequentialRead = nullptr;
    bool m_SequentialReads = false;
    bool m_SequentialReaderOpen = false;
    bool m_SequentialReadBusy = false;
};

// In line: every load of an object asks for its record and for what the record stores.
inline const SerializedObjectRecord* SerializedFile::FindObject(int64_t pathID) const
{
    // Path IDs strictly ascend through the table, and most files number their objects without
    // gaps: a path ID's record then lies as far from the first as its ID does, found at once, in
    // line with the caller (every object read asks several times).
    if (!m_Objects.empty())
    {
        const uint64_t distance = static_cast<uint64_t>(pathID) - static_cast<uint64_t>(m_Objects.front().m_PathID);
        if (distance < m_Objects.size() && m_Objects[distance].m_PathID == pathID)
            return &m_Objects[distance];
    }
    return SearchObject(pathID);
}

inline const SerializedObjectRecord* SerializedFile::GetObjectRecord(int64_t pathID) const
{
    return FindObject(pathID);
}

inline void SerializedFile::GetObjectInfo(const SerializedObjectRecord& record, const ClassType*& classType, LocalFileObjectID& script,
                                          MemLabelId& label) const
{
    const SerializedType& type = m_Types[record.m_TypeIndex];
    classType = type.m_ClassType;
    script = LocalFileObjectID{-1, 0};
    if (type.m_ScriptTypeIndex >= 0 && static_cast<size_t>(type.m_ScriptTypeIndex) < m_ScriptTypes.size())
        script = m_ScriptTypes[type.m_ScriptTypeIndex];
    label = m_MemLabel;
}
