/*
 * Opens a serialized file, turns its header and metadata into tables of types, objects, scripts
 * and externals, and then reads single objects out of it. Init does the whole load: header checks,
 * a parse in either byte order, the merging of old formats' per-object data into the type records,
 * then the class-ID remap; lookups and reads rely on its success. An object is found by path ID in
 * an ascending table, and its type index leads to the record whose layout state decides between a
 * direct binary read and one led by the stored type tree. Classes are reached through the object
 * hooks, so these must be set before Init for types to resolve. Sequential reads share one
 * transfer and one held block, which the other ways of reading give back first.
 */
#include "Runtime/Serialize/SerializedFile.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Internal/MetadataCursor.h"
#include "Runtime/Serialize/SerializationCaching/FileCacherRead.h"
#include "Runtime/Serialize/SerializedFileHooks.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Utilities/Word.h"

using namespace serialized_file;

// ---------------------------------------------------------------------------------------------
// Hooks

namespace
{
// Both hook tables are kept by pointer and not copied, so the structs passed in must stay alive
// for as long as files are loaded or read.
const SerializedFileObjectHooks* s_ObjectHooks = nullptr;
const SerializedFileScriptHooks* s_ScriptHooks = nullptr;

const ClassType* FindClassTypeForID(int32_t classID)
{
    // The ID -1 stands for no class, and without hooks no ID resolves at all. Callers must
    // therefore be ready for a null type.
    return classID == -1 || s_ObjectHooks == nullptr ? nullptr : s_ObjectHooks->findClass(classID);
}

int32_t ClassIDOf(const ClassType* type)
{
    // Class types come from findClass, so a type that is not null implies that the hooks are set.
    // Clearing the hooks while a file still holds class types would break this and
    // HostsManagedObject.
    return type != nullptr ? s_ObjectHooks->getClassID(*type) : -1;
}

bool HostsManagedObject(const ClassType& type)
{
    return s_ObjectHooks->hostsManagedObject(type);
}

// The option added when the running class's tree is made for comparing layouts.
constexpr int32_t kGenerateForLayoutComparison = 0x2000;
}

void SetSerializedFileObjectHooks(const SerializedFileObjectHooks* hooks)
{
    s_ObjectHooks = hooks;
}

const SerializedFileObjectHooks* GetSerializedFileObjectHooks()
{
    return s_ObjectHooks;
}

void SetSerializedFileScriptHooks(const SerializedFileScriptHooks* hooks)
{
    s_ScriptHooks = hooks;
}

const SerializedFileScriptHooks* GetSerializedFileScriptHooks()
{
    return s_ScriptHooks;
}

// ---------------------------------------------------------------------------------------------
// Class-ID remap

namespace
{
typedef hash_map<int32_t, int32_t> ClassIDMap;
// Null until Build has run; Remap then treats the map as empty and gives each non-negative ID back
// unchanged.
ClassIDMap* s_ClassIDRemap = nullptr;
}

void ClassIDRemap::Build()
{
    // Starting from nothing lets Build run again after the hooks have changed, without entries
    // left over from the earlier set.
    Clear();
    s_ClassIDRemap = VZ_NEW(ClassIDMap, kMemHashMap)(kMemHashMap);
    if (s_ObjectHooks == nullptr)
        return;
    dynamic_array<ClassIDReplacement> replacements(kMemTempAlloc);
    s_ObjectHooks->collectClassIDReplacements(replacements);
    // When two replacements share a former ID, the later one in the list wins.
    for (const ClassIDReplacement& replacement : replacements)
        (*s_ClassIDRemap)[replacement.formerID] = replacement.classID;
}

void ClassIDRemap::Clear()
{
    VZ_DELETE(s_ClassIDRemap, kMemHashMap);
    s_ClassIDRemap = nullptr;
}

int32_t ClassIDRemap::Remap(int32_t classID)
{
    // All negative IDs fold into -1, the value FindClassTypeForID takes as no class.
    if (classID < 0)
        return -1;
    if (s_ClassIDRemap != nullptr)
    {
        // A single step is followed. With the replacements 5 to 6 and 6 to 7, asking for 5 gives
        // 6, not 7, so a chain has to be listed with its final ID.
        auto found = s_ClassIDRemap->find(classID);
        if (found != s_ClassIDRemap->end())
            return found->second;
    }
    return classID;
}

// ---------------------------------------------------------------------------------------------
// The metadata cursor

namespace
{
template<bool kSwap, typename T>
T FromStored(T value)
{
    // The test is made at compile time: single bytes and files in the host's order pass through
    // with no swap code at all.
    if constexpr (kSwap && sizeof(T) > 1)
        serialize_detail::SwapEndianBytes(value);
    return value;
}

uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    // Put together by shifts, so the result does not depend on the host's byte order: the bytes 00
    // 00 00 11 give 17 everywhere. The header is read this way even when the metadata behind it is
    // little-endian.
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}
}

// State of one metadata parse: the cursor, and what old formats store that has no place in the
// final tables but is needed until ReconcileTypes has run. It points into the metadata block
// without owning it, so the block must outlive it.
struct SerializedFile::MetadataParse : serialize_detail::MetadataCursor
{
    // What an old format's object record says of the object beside its type.
    struct StoredObject
    {
        // The three fields start as -1, -1 and false in the object loop, and keep those values
        // where the format does not store them.
        int16_t classID;
        int16_t scriptTypeIndex;
        bool stripped;
    };

    MetadataParse(const uint8_t* metadataBegin, const uint8_t* metadataEnd)
        : MetadataCursor{metadataBegin, metadataEnd}
        , begin(metadataBegin)
        , storedClassIDs(kMemTempAlloc)
        , objects(kMemTempAlloc)
    {
    }

    template<bool kSwap, typename T>
    bool Read(T& value)
    {
        // On failure neither the cursor nor the value changes, so a default set by the caller
        // stays in place.
        if (Left() < sizeof(T))
            return false;
        ReadInside<kSwap>(value);
        return true;
    }
    // Read for a value the caller has found inside the metadata. It is stored as a T, not copied
    // bytewise, so that the store cannot change the cursor.
    template<bool kSwap, typename T>
    void ReadInside(T& value)
    {
        T stored;
        // The position need not be aligned for T, since one-byte flags and strings of any length
        // come before other values. Copying avoids a misaligned load.
        memcpy(&stored, position, sizeof(T));
        position += sizeof(T);
        value = FromStored<kSwap>(stored);
    }

    // Four 32-bit words (a hash or a GUID), each in the file's byte order.
    template<bool kSwap>
    bool ReadWords(uint32_t (&words)[4])
    {
        // A failure can leave the first words already overwritten; the callers give up the whole
        // load in that case.
        for (uint32_t& word : words)
            if (!Read<kSwap>(word))
                return false;
        return true;
    }

    // Padding to the next multiple of 4, counted from the start of the metadata.
    bool AlignToFour() { return Skip((4 - static_cast<size_t>(position - begin) % 4) % 4); }

    // From format 14 on a padded int64, before it a sign-extended int32.
    template<bool kSwap>
    bool ReadPathID(uint32_t version, int64_t& pathID)
    {
        // The 8-byte ID is padded to a multiple of 4, not 8. With the cursor 6 bytes into the
        // metadata, 2 bytes are skipped and the ID is read from offset 8.
        if (version >= 14)
            return AlignToFour() && Read<kSwap>(pathID);
        int32_t narrow = 0;
        if (!Read<kSwap>(narrow))
            return false;
        pathID = narrow;
        return true;
    }

    // Whether count records of at least recordSize bytes can lie in the rest of the metadata.
    bool CountFits(int32_t count, size_t recordSize) const { return count >= 0 && static_cast<size_t>(count) <= Left() / recordSize; }

    // The fixed point that AlignToFour counts from. The address of the block itself plays no part
    // in the padding.
    const uint8_t* begin;
    // Per type record, its class ID as stored (below format 16 the key objects name it by).
    dynamic_array<int32_t> storedClassIDs;
    // Runs parallel to m_Objects by index for formats up to 16, and stays empty from format 17 on.
    dynamic_array<StoredObject> objects;
};

// ---------------------------------------------------------------------------------------------
// Life cycle

SerializedFile::SerializedFile(MemLabelId label)
    : m_Types(label)
    , m_ReferenceTypes(label)
    , m_MemLabel(label)
    , m_Objects(label)
    , m_ScriptTypes(label)
    , m_Externals(label)
{
}

SerializedFile::~SerializedFile()
{
    // The shared transfer may still hold a block of m_Reader, so it has to be closed and deleted
    // before the reader is.
    EndSequentialReads();
    FreeTypes(m_Types);
    FreeTypes(m_ReferenceTypes);
    VZ_DELETE(m_Reader, m_MemLabel);
    // The images handed to Init belong to this file from then on, and are deleted here under
    // kMemFile, not under the file's own label.
    for (ResourceImage*& image : m_ResourceImages.resourceImages)
    {
        VZ_DELETE(image, kMemFile);
        image = nullptr;
    }
}

// Deletes the trees by hand because a type record holds a bare pointer. This relies on no two
// records sharing a tree, which FindOrAddType keeps up by giving each new record a TypeTree of its
// own.
void SerializedFile::FreeTypes(dynamic_array<SerializedType>& types)
{
    for (SerializedType& type : types)
    {
        VZ_DELETE(type.m_TypeTree, kMemTypeTree);
        type.m_TypeTree = nullptr;
    }
    types.clear();
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means that this was the last
    // reference. The acquire-release order makes the other threads' earlier writes visible to the
    // thread that destroys the file.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out first, because the member is gone once the destructor has run. The file's own
    // memory must have been allocated under this same label.
    const MemLabelId label = m_MemLabel;
    this->~SerializedFile();
    FreeWithLabel(this, label);
}

// Opens the stream, then loads header and metadata from startOffset on. The result is a load code;
// on any failure the error has been reported before it is returned, and the tables may be half
// filled, so the file should then only be released.
int32_t SerializedFile::Init(const core::string& path, const ResourceImageGroup& resourceImages, size_t cacheBlockSize, bool readAhead,
                             uint32_t options, uint32_t startOffset, int64_t length)
{
    m_Reader = VZ_NEW(FileCacherRead, m_MemLabel)(m_MemLabel, path, cacheBlockSize, readAhead);
    m_ResourceImages = resourceImages;
    m_Options = options;
    m_StartOffset = startOffset;
    const uint64_t fileLength = m_Reader->GetLength();
    // This code stands when the length test below fails; otherwise ReadHeader replaces it.
    int32_t code = kLoadFileTooLarge;
    if (fileLength < kMaximumFileSize)
    {
        // A limit beyond the stream would only read zeros.
        const uint64_t available = length < 0 ? fileLength : std::min<uint64_t>(static_cast<uint64_t>(length), fileLength);
        // For a stream of 1000 bytes, a length of -1 or 5000 gives 1000 and a length of 600 gives
        // 600. A negative length means the whole stream.
        m_AvailableBytes = static_cast<uint32_t>(available);
        code = ReadHeader();
        // The remap needs the finished object and type tables, and must come before any lookup so
        // that callers see just the new classes.
        if (code == kLoadSucceeded)
            RemapClassIDs();
    }
    if (code != kLoadSucceeded)
        ReportLoadError(path, fileLength, code);
    return code;
}

void SerializedFile::ReportLoadError(const core::string& path, uint64_t fileSize, int32_t code)
{
    switch (code)
    {
        case kLoadNewerVersion:
            VZ_REPORT(kModeError,
                      "Failed to load '%s' because it was serialized with a newer version of Vuzad. (Has a higher SerializedFile version)",
                      path.c_str());
            break;
        case kLoadFileTooLarge:
            VZ_REPORT(kModeError,
                      "Serialized file size of %s (%llu bytes) exceeds maximum. File name: '%s'.  Serialized files over %s (%llu bytes) cannot be "
                      "loaded by the player.  Some likely ways to reduce this are utilizing asset bundles, re-balancing asset locations, or "
                      "limiting their serialized size e.g. limiting the maximum texture sizes.",
                      FormatBytes(static_cast<int64_t>(fileSize)).c_str(),
                      static_cast<unsigned long long>(fileSize),
                      path.c_str(),
                      FormatBytes(static_cast<int64_t>(kMaximumFileSize)).c_str(),
                      static_cast<unsigned long long>(kMaximumFileSize));
            break;
        // This can follow a more precise message: a wrong build target, for example, is reported
        // by ParseMetadata and then ends here as an unknown error too.
        case kLoadUnknownError: VZ_REPORT(kModeError, "Unknown error occurred while loading '%s'.", path.c_str()); break;
        default: break;
    }
}

void SerializedFile::ReportInvalidFile() const
{
    VZ_REPORT(kModeError, "Invalid serialized file. File: \"%s\"", m_Reader->GetPath().c_str());
}

// ---------------------------------------------------------------------------------------------
// Header

int32_t SerializedFile::ReadHeader()
{
    // Available bytes count from the stream's start, like the file-size check below.
    if (static_cast<uint64_t>(m_StartOffset) + kHeaderSize > m_AvailableBytes)
        return kLoadUnknownError;
    uint8_t header[kHeaderSize];
    m_Reader->ReadUncached(header, m_StartOffset, kHeaderSize);
    const uint32_t metadataSize = ReadBigEndian32(header);
    const uint32_t fileSize = ReadBigEndian32(header + 4);
    const uint32_t version = ReadBigEndian32(header + 8);
    // From format 9 on the objects' positions count from this offset. Older formats count from the
    // file's start, which is why it is set to 0 for them below.
    uint32_t dataOffset = ReadBigEndian32(header + 12);
    // Valid from format 9 on; for older formats the byte is read again from the front of the
    // metadata block.
    uint8_t byteOrder = header[16];

    if (metadataSize == 0xFFFFFFFFu || version == 1)
        return kLoadUnknownError;
    // A version of its own kind of failure: the distinct code lets the message say that the file
    // is too new, not damaged.
    if (version > static_cast<uint32_t>(kNewestFormatVersion))
        return kLoadNewerVersion;

    // Kept in 64 bits so that start + fileSize cannot wrap. 0xFFFFFFF0 + 0x20 is 0x100000010 here,
    // while in 32 bits it would become 0x10 and pass the bound.
    const uint64_t start = m_StartOffset;
    uint64_t metadataStart;
    uint32_t metadataLength;
    // Where objects' bytes must end at the latest: the end of the file from format 9 on, the start
    // of the metadata block before that.
    uint64_t objectLimit;
    if (version >= 9)
    {
        if (dataOffset > fileSize || start + fileSize > m_AvailableBytes || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return kLoadUnknownError;
        // The metadata must lie inside the file before it is read into memory.
        if (kHeaderSize + static_cast<uint64_t>(metadataSize) > fileSize)
            return kLoadUnknownError;
        metadataStart = kHeaderSize;
        metadataLength = metadataSize;
        objectLimit = fileSize;
    }
    else
    {
        // An empty block must be refused here: it has no byte for the byte order, and metadataSize
        // - 1 would wrap. A block larger than the file would make blockStart wrap as well.
        if (metadataSize == 0 || metadataSize > fileSize || start + fileSize > m_AvailableBytes)
            return kLoadUnknownError;
        // The metadata block is the end of the file; its first byte is the byte order.
        const uint32_t blockStart = fileSize - metadataSize;
        // With a fileSize of 1000 and a metadataSize of 200 the block starts at 800. The byte
        // order is read at 800, the 199 bytes of metadata start at 801, and objects must end by
        // 800.
        m_Reader->ReadUncached(&byteOrder, start + blockStart, 1);
        metadataStart = blockStart + 1u;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        objectLimit = blockStart;
    }
    if (byteOrder > 1)
        return kLoadUnknownError;
    // Decides both the parse chosen below and, for later reads, whether values are swapped.
    // Little-endian files are taken as they are.
    m_IsBigEndian = byteOrder == 1;

    // At least one byte is asked for, so that an empty metadata block still yields a real
    // allocation to pass on and free.
    uint8_t* metadata = static_cast<uint8_t*>(VZ_MALLOC(kMemSerialization, metadataLength != 0 ? metadataLength : 1));
    m_Reader->ReadUncached(metadata, start + metadataStart, metadataLength);
    const bool parsed = m_IsBigEndian ? ReadMetadataSwapped(metadata, metadata + metadataLength, version, dataOffset, objectLimit)
                                      : ReadMetadata(metadata, metadata + metadataLength, version, dataOffset, objectLimit);
    // The parse has copied what it keeps, such as names and hashes, into the file's own members,
    // so the block can go whether or not the parse succeeded.
    VZ_FREE(kMemSerialization, metadata);
    return parsed ? kLoadSucceeded : kLoadUnknownError;
}

// ---------------------------------------------------------------------------------------------
// Metadata

bool SerializedFile::ReadMetadata(const uint8_t* begin, const uint8_t* end, uint32_t version, uint32_t dataOffset, uint64_t objectLimit)
{
    // The byte order is a template argument, so it is settled here once and not tested again for
    // each value.
    return ParseMetadata<false>(begin, end, version, dataOffset, objectLimit);
}

bool SerializedFile::ReadMetadataSwapped(const uint8_t* begin, const uint8_t* end, uint32_t version, uint32_t dataOffset, uint64_t objectLimit)
{
    return ParseMetadata<true>(begin, end, version, dataOffset, objectLimit);
}

// Reads one record of either the type table or the reference types. Which parts are present
// depends on the version, the class and the typeTrees flag; a part wrongly taken or left out
// shifts the cursor for everything behind it. The record may be half filled on failure.
template<bool kSwap>
bool SerializedFile::ReadType(SerializedType& type, uint32_t version, bool typeTrees, MetadataParse& parse, int32_t& storedClassID)
{
    int32_t classID = 0;
    if (!parse.Read<kSwap>(classID))
        return false;
    uint8_t stripped = 0;
    if (version >= 16 && !parse.Read<kSwap>(stripped))
        return false;
    // Formats below 17 have no script index in the type record. It stays -1 here and
    // ReconcileTypes sets it from the objects.
    int16_t scriptTypeIndex = -1;
    if (version >= 17 && !parse.Read<kSwap>(scriptTypeIndex))
        return false;
    if (version >= 13)
    {
        // Script classes carry an extra 16-byte hash in front of the type hash. Below format 16
        // any negative class ID marks one, from 16 on just -1 does: a record with class ID -5 has
        // both hashes in format 15 but one in format 16.
        const bool scriptClass = (version < 16 ? classID < 0 : classID == -1) || classID == kMonoBehaviourClassID || scriptTypeIndex >= 0;
        uint32_t words[4];
        if (scriptClass)
        {
            if (!parse.ReadWords<kSwap>(words))
                return false;
            memcpy(type.m_ScriptHash.bytes(), words, sizeof(words));
        }
        if (!parse.ReadWords<kSwap>(words))
            return false;
        memcpy(type.m_TypeHash.bytes(), words, sizeof(words));
    }
    // Below format 16 negative IDs are keys for script types and not classes, so they resolve to
    // no class here. ReconcileTypes fills the class in from the first object that uses the record.
    type.m_ClassType = FindClassTypeForID(version < 16 && classID < 0 ? -1 : classID);
    type.m_IsStripped = stripped != 0;
    type.m_ScriptTypeIndex = scriptTypeIndex;
    // Setting 1 in advance keeps the comparison from running, since that needs the value -1, and
    // sends objects with a stored tree straight to the tolerant read.
    if (classID == kAlwaysTolerantClassID && scriptTypeIndex < 0)
        type.m_LayoutDiffers = 1;
    if (typeTrees)
    {
        TypeTree* tree = VZ_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
        // The tree is read with a copy of the cursor, which is written back only on success.
        const uint8_t* cursor = parse.position;
        if (!TypeTree::ReadFromBlob(*tree, cursor, parse.end, static_cast<int32_t>(version), kSwap))
        {
            // The tree is not yet attached to the record, so FreeTypes would not find it: it must
            // be deleted here.
            VZ_DELETE(tree, kMemTypeTree);
            return false;
        }
        parse.position = cursor;
        type.m_TypeTree = tree;
    }
    // The raw ID is handed out beside the resolved class because objects of formats below 16 name
    // their type by exactly this value.
    storedClassID = classID;
    return true;
}

// Reads the sections in the order in which they are stored; there are no offsets to jump by, so
// each must be consumed exactly. Any failure returns false and leaves the tables partly filled for
// the destructor to clean up.
template<bool kSwap>
bool SerializedFile::ParseMetadata(const uint8_t* begin, const uint8_t* end, uint32_t version, uint32_t dataOffset, uint64_t objectLimit)
{
    MetadataParse parse(begin, end);
    const char* text = "";
    size_t length = 0;
    core::string engineVersion(kMemTempAlloc);
    if (version >= 7)
    {
        parse.ReadString(text, length);
        // The same text and length serve every later string, so the version is copied for the
        // check at the end.
        engineVersion.assign(text, length);
    }
    if (version >= 8)
    {
        if (!parse.Read<kSwap>(m_TargetPlatform))
            return false;
        if (m_TargetPlatform != kTargetPlatform)
        {
            VZ_REPORT(kModeError,
                      "The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
                      "Please make sure to build AssetBundles using the build target platform that it is used by.\nFile's Build target is: %d\n",
                      m_TargetPlatform);
            return false;
        }
    }
    // Formats below 13 store no flag for this and carry a tree with every type.
    m_HasTypeTrees = true;
    if (version >= 13)
    {
        uint8_t trees = 0;
        if (!parse.Read<kSwap>(trees))
            return false;
        m_HasTypeTrees = trees != 0;
    }

    // Types. Every record holds at least its class ID, hashes and tree count as far as present.
    int32_t typeCount = 0;
    if (!parse.Read<kSwap>(typeCount))
        return false;
    // Formats up to 15 need at least one type, because an object with an unknown key falls back to
    // record 0. Later formats may have none, but then each object fails its index check.
    if (typeCount < 0 || (version <= 15 && typeCount == 0))
    {
        ErrorString("Unable to load type information from this file.");
        return false;
    }
    // The least a record can take, without the optional script hash. In format 17 with trees that
    // is 4 + 1 + 2 + 16 + 4 = 27 bytes, so 100 remaining bytes allow 3 records at most. Testing
    // the count first keeps a damaged one from causing a huge allocation.
    const size_t minimumType = 4 + (version >= 16 ? 1 : 0) + (version >= 17 ? 2 : 0) + (version >= 13 ? 16 : 0) + (m_HasTypeTrees ? 4 : 0);
    if (!parse.CountFits(typeCount, minimumType))
    {
        ReportInvalidFile();
        return false;
    }
    // All records get their default state before the first is read, so a failure halfway leaves
    // nothing unset for the destructor to walk over.
    m_Types.resize_initialized(static_cast<size_t>(typeCount));
    parse.storedClassIDs.resize_initialized(static_cast<size_t>(typeCount));
    for (int32_t i = 0; i < typeCount; ++i)
        if (!ReadType<kSwap>(m_Types[i], version, m_HasTypeTrees, parse, parse.storedClassIDs[i]))
            return false;
    // Four bytes that are not used stand here in formats 7 to 13. Without the skip they would be
    // taken for the object count.
    if (version >= 7 && version <= 13 && !parse.Skip(4))
        return false;

    // Objects.
    int32_t objectCount = 0;
    if (!parse.Read<kSwap>(objectCount))
        return false;
    // Path ID and three words, then the smaller fields of each format; padding is not counted.
    // Format 15 gives 20 + 2 + 2 + 1 = 25 bytes, format 10 gives 16 + 2 + 2 = 20, format 17 just
    // the 20.
    const size_t minimumObject = (version >= 14 ? 20 : 16) + (version < 16 ? 2 : 0) + (version < 11 ? 2 : 0) +
                                 (version >= 11 && version <= 16 ? 2 : 0) + (version == 15 || version == 16 ? 1 : 0);
    if (!parse.CountFits(objectCount, minimumObject) ||
        (objectCount > 0 && version >= 9 && kHeaderSize + static_cast<uint64_t>(end - begin) > dataOffset))
    {
        ReportInvalidFile();
        return false;
    }
    // Left unset because the loop writes every field of each record. After a failed parse the tail
    // holds garbage, so the table must not be used then.
    m_Objects.resize_uninitialized(static_cast<size_t>(objectCount));
    // Only formats up to 16 store per object what the types are reconciled with afterwards.
    const bool keepStored = version <= 16;
    if (keepStored)
        parse.objects.resize_uninitialized(static_cast<size_t>(objectCount));
    // 8 bytes of path ID and three words of 4 make 20, a multiple of 4, so no padding arises
    // between the records from format 17 on.
    constexpr size_t kRecordBytes = sizeof(int64_t) + 3 * sizeof(uint32_t);
    // Every format from 17 on stores the same record: the loop is made once for those formats,
    // without the tests of the older ones.
    const auto parseObjects = [&]<bool kFrom17>() {
        // From format 17 on a record is its padded path ID and three words and nothing else: one
        // check that they all lie in the metadata serves the whole record. Records of 20 bytes keep
        // the first one's alignment, so when all of them lie in the metadata one check serves all.
        const bool allInside = kFrom17 && objectCount > 0 && parse.AlignToFour() && parse.Left() / kRecordBytes >= static_cast<size_t>(objectCount);
        // The cap at 32 bits goes with m_ByteStart below, which is the sum of two 32-bit values.
        const uint64_t endLimit = std::min<uint64_t>(0xFFFFFFFFull, objectLimit);
        // With no objects the cursor has not been aligned at all: padding belongs to the first
        // record, and the next section's count follows directly.
        for (int32_t i = 0; i < objectCount; ++i)
        {
            SerializedObjectRecord& object = m_Objects[i];
            MetadataParse::StoredObject stored{-1, -1, false};
            uint32_t byteStart = 0, byteSize = 0, type = 0;
            // From format 17 on the other branch is reached only when padding plus 20 bytes no
            // longer fit, and there one of its reads fails. For older formats it is the normal
            // way.
            if ((kFrom17 || version >= 17) && (allInside || (parse.AlignToFour() && parse.Left() >= kRecordBytes)))
            {
                parse.ReadInside<kSwap>(object.m_PathID);
                parse.ReadInside<kSwap>(byteStart);
                parse.ReadInside<kSwap>(byteSize);
                parse.ReadInside<kSwap>(type);
            }
            else if (!parse.ReadPathID<kSwap>(version, object.m_PathID) || !parse.Read<kSwap>(byteStart) || !parse.Read<kSwap>(byteSize) ||
                     !parse.Read<kSwap>(type))
                return false;
            if (!kFrom17 && version < 16 && !parse.Read<kSwap>(stored.classID))
                return false;
            // Two unused bytes, which must be passed over to reach the next record.
            if (!kFrom17 && version < 11 && !parse.Skip(2))
                return false;
            if (!kFrom17 && version >= 11 && version <= 16 && !parse.Read<kSwap>(stored.scriptTypeIndex))
                return false;
            uint8_t stripped = 0;
            if (!kFrom17 && (version == 15 || version == 16) && !parse.Read<kSwap>(stripped))
                return false;
            stored.stripped = stripped != 0;

            // Added up in 64 bits. With a dataOffset of 0x1000 and a byteStart of 0xFFFFFFF0, a
            // 32-bit sum would wrap to 0xFF0 and look valid.
            const uint64_t objectEnd = static_cast<uint64_t>(dataOffset) + byteStart + byteSize;
            if (objectEnd > endLimit)
                return false;
            // Cannot wrap after the check above. The position counts from the start of the
            // serialized file, so every read adds m_StartOffset to it.
            object.m_ByteStart = dataOffset + byteStart;
            object.m_ByteSize = byteSize;
            // The table is searched by halving: path IDs must ascend.
            if (i > 0 && object.m_PathID <= m_Objects[i - 1].m_PathID)
            {
                // Equal IDs end here as well, so a path ID names at most one object.
                ReportInvalidFile();
                return false;
            }
            if (kFrom17 || version >= 16)
            {
                // From format 16 on the word is an index into the type table. The comparison is
                // unsigned, so a stored -1 is refused as well.
                if (type >= static_cast<uint32_t>(typeCount))
                {
                    ReportInvalidFile();
                    return false;
                }
                object.m_TypeIndex = type;
            }
            else
            {
                // Old formats name a type by its stored class ID; an unknown key names the first record.
                const int32_t* key = std::find(parse.storedClassIDs.begin(), parse.storedClassIDs.end(), static_cast<int32_t>(type));
                // With stored class IDs 1, 4 and -2, the key 4 gives index 1 and the key 9 gives
                // index 0. If the record's class then turns out not to be the object's,
                // ReconcileTypes moves the object to another record.
                object.m_TypeIndex = key != parse.storedClassIDs.end() ? static_cast<uint32_t>(key - parse.storedClassIDs.begin()) : 0;
            }
            if (!kFrom17 && keepStored)
                parse.objects[i] = stored;
        }
        return true;
    };
    // A lambda's template argument cannot be deduced from an empty call, hence the explicit
    // operator().
    if (!(version >= 17 ? parseObjects.template operator()<true>() : parseObjects.template operator()<false>()))
        return false;

    // Scripts.
    if (version >= 11)
    {
        int32_t scriptCount = 0;
        if (!parse.Read<kSwap>(scriptCount))
            return false;
        // A 4-byte file index with an 8-byte path ID, or with a 4-byte one before format 14.
        // Padding is again left out of the minimum.
        if (!parse.CountFits(scriptCount, version >= 14 ? 12 : 8))
        {
            ReportInvalidFile();
            return false;
        }
        m_ScriptTypes.resize_initialized(static_cast<size_t>(scriptCount));
        for (LocalFileObjectID& script : m_ScriptTypes)
        {
            if (!parse.Read<kSwap>(script.localFileIndex) || !parse.ReadPathID<kSwap>(version, script.pathID))
                return false;
        }
    }

    // Externals.
    int32_t externalCount = 0;
    if (!parse.Read<kSwap>(externalCount))
        return false;
    // A string takes at least one byte. From format 6 on this gives 1 + 20 + 1 = 22 bytes, the 20
    // being the GUID and the type.
    if (!parse.CountFits(externalCount, (version >= 6 ? 1 : 0) + (version >= 5 ? 20 : 0) + 1))
    {
        ReportInvalidFile();
        return false;
    }
    for (int32_t i = 0; i < externalCount; ++i)
    {
        ExternalReference& external = m_Externals.emplace_back();
        // This string is read only to move past it; the path read below overwrites text.
        if (version >= 6)
            parse.ReadString(text, length);
        if (version >= 5 && (!parse.ReadWords<kSwap>(external.guid.data) || !parse.Read<kSwap>(external.type)))
            return false;
        parse.ReadString(text, length);
        external.pathName.assign(text, length);
    }

    // Reference types.
    if (version >= 20)
    {
        int32_t referenceCount = 0;
        bool read = parse.Read<kSwap>(referenceCount) && parse.CountFits(referenceCount, minimumType);
        if (read)
        {
            m_ReferenceTypes.resize_initialized(static_cast<size_t>(referenceCount));
            // Thrown away after each record, since no object refers to a reference type by its
            // stored ID.
            int32_t storedClassID = 0;
            for (int32_t i = 0; read && i < referenceCount; ++i)
                read = ReadType<kSwap>(m_ReferenceTypes[i], version, m_HasTypeTrees, parse, storedClassID);
        }
        if (!read)
        {
            ErrorString("Unable to load reference type information from this file.");
            return false;
        }
    }

    if (version >= 5)
        parse.ReadString(text, length);
    // The cursor must land exactly on the end. Bytes left over mean that some section was misread,
    // even if every single read succeeded.
    if (parse.position != parse.end)
        return false;

    // Comes after all sections because it needs objects, types and scripts together, and for
    // formats below 11 even reads from the objects' own bytes.
    if (!ReconcileTypes(version, parse))
        return false;

    // Without stored trees an object can be read only with the running classes' layout, so the
    // file must stem from a matching engine version. Files with trees, without objects or with
    // built-in resources are exempt.
    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kOptionBuiltinResources) == 0)
    {
        const char* lineFeed = strchr(engineVersion.c_str(), '\n');
        // When the version text has a line feed, just the part behind it counts and must be "2".
        // Without one, the whole text must equal kEngineVersion.
        const bool matches = lineFeed != nullptr ? strcmp(lineFeed + 1, "2") == 0 : engineVersion == kEngineVersion;
        if (!matches)
        {
            VZ_REPORT(kModeError,
                      "Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                      m_Reader->GetPath().c_str(),
                      kEngineVersion,
                      engineVersion.c_str());
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Types of old formats

bool SerializedFile::ReconcileTypes(uint32_t version, MetadataParse& parse)
{
    // Taken before the loop, which may append scripts. That happens only below format 11, where
    // objects store no script index to be checked against the count.
    const size_t scriptCount = m_ScriptTypes.size();
    const auto validScript = [scriptCount](int16_t index) { return index == -1 || (index >= 0 && static_cast<size_t>(index) < scriptCount); };
    for (const SerializedType& type : m_Types)
        if (!validScript(type.m_ScriptTypeIndex))
        {
            ReportInvalidFile();
            return false;
        }
    // From format 17 on the type records state script and stripped flag themselves, and nothing
    // has to be gathered from the objects.
    if (version > 16)
        return true;

    // Whether an object has set its record's stripped flag and script yet.
    dynamic_array<bool> seen(kMemTempAlloc);
    // Moves the per-object script and stripped flag into the type records. The first object of a
    // record sets them; a later one with another script is sent to a separate record. If three
    // objects of record 3 have the scripts 0, 0 and 1, the first sets 0, the second agrees and the
    // third leaves for a record with script 1.
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        SerializedObjectRecord& object = m_Objects[i];
        const MetadataParse::StoredObject& stored = parse.objects[i];
        int16_t script = stored.scriptTypeIndex;
        if (!validScript(script))
        {
            ReportInvalidFile();
            return false;
        }
        if (version < 16)
        {
            const ClassType* objectClass = FindClassTypeForID(stored.classID);
            SerializedType& type = m_Types[object.m_TypeIndex];
            if (type.m_ClassType == nullptr)
            {
                type.m_ClassType = objectClass;
                // With the comparison off, m_LayoutDiffers never becomes 0. ReadObject takes
                // anything else as differing, so such objects are read by their stored tree if
                // there is one.
                type.m_MayCompareLayout = false;
            }
            else if (type.m_ClassType != objectClass)
            {
                object.m_TypeIndex =
                    static_cast<uint32_t>(FindOrAddType(objectClass, stored.stripped, script, static_cast<int32_t>(object.m_TypeIndex)));
                // Looked up again by index, because FindOrAddType may have grown m_Types and left
                // the reference above dangling.
                m_Types[object.m_TypeIndex].m_MayCompareLayout = false;
            }
        }
        // Formats below 11 have no script table. It is built here from the script reference inside
        // each MonoBehaviour's data, one entry for each distinct reference.
        if (version < 11 && stored.classID == kMonoBehaviourClassID)
        {
            LocalFileObjectID reference;
            if (!ExtractScriptReference(object, reference))
                return false;
            auto found = std::find_if(m_ScriptTypes.begin(), m_ScriptTypes.end(), [&reference](const LocalFileObjectID& known) {
                return known.localFileIndex == reference.localFileIndex && known.pathID == reference.pathID;
            });
            if (found == m_ScriptTypes.end())
            {
                m_ScriptTypes.push_back(reference);
                // The append may have moved the array, so the old iterator cannot be used any
                // more.
                found = m_ScriptTypes.end() - 1;
            }
            script = static_cast<int16_t>(found - m_ScriptTypes.begin());
        }

        // Splitting off a class above may have added records. Their entries start as false, so
        // this object sets flag and script for them.
        if (seen.size() < m_Types.size())
            seen.resize_initialized(m_Types.size());
        SerializedType& type = m_Types[object.m_TypeIndex];
        if (!seen[object.m_TypeIndex])
        {
            seen[object.m_TypeIndex] = true;
            type.m_IsStripped = stored.stripped;
            type.m_ScriptTypeIndex = script;
        }
        else if (type.m_IsStripped != stored.stripped)
        {
            // Objects of one record that disagree on the stripped flag are not split up, as they
            // are for scripts: the file is refused.
            ReportInvalidFile();
            return false;
        }
        else if (type.m_ScriptTypeIndex != script)
        {
            object.m_TypeIndex =
                static_cast<uint32_t>(FindOrAddType(type.m_ClassType, stored.stripped, script, static_cast<int32_t>(object.m_TypeIndex)));
            // The record may be new, and its entry must exist before it is marked.
            if (seen.size() < m_Types.size())
                seen.resize_initialized(m_Types.size());
            // The record was found or made with this object's flag and script, so it counts as set
            // and later objects are checked against it.
            seen[object.m_TypeIndex] = true;
        }
    }
    return true;
}

// Finds m_Script by walking the root's direct children in the stored tree and adding up their
// sizes, then reads the reference from the file. This works only while all fields before it have a
// fixed size. It runs during the parse, so it needs m_IsBigEndian to be set already.
bool SerializedFile::ExtractScriptReference(const SerializedObjectRecord& object, LocalFileObjectID& script)
{
    const SerializedType& type = m_Types[object.m_TypeIndex];
    uint64_t offset = 0;
    bool found = false;
    if (type.m_TypeTree != nullptr)
    {
        for (TypeTreeIterator child = type.m_TypeTree->Root().Children(); !child.IsNull(); child = child.Next())
        {
            const TypeTreeNode& node = child.GetNode();
            // A size of -1 means that the field's length varies, so the offset of whatever follows
            // is unknown. The search gives up and the load fails.
            if (node.m_ByteSize == -1)
                break;
            if (strcmp(child.Name(), "m_Script") == 0)
            {
                found = true;
                break;
            }
            offset += static_cast<uint32_t>(node.m_ByteSize);
            // Fields of 4 bytes and 1 byte, the second marked to align, bring the offset to 5 and
            // then to 8.
            if (node.m_MetaFlag & kMetaAlignAfter)
                offset = (offset + 3) & ~uint64_t(3);
        }
    }
    if (!found)
    {
        ErrorString("Script extraction failure");
        return false;
    }
    // The reference must lie inside the object's own bytes.
    if (offset + 8 > object.m_ByteSize)
    {
        ReportInvalidFile();
        return false;
    }
    // File index and path ID, both 32 bits wide, as path IDs are in the formats that reach this
    // point.
    int32_t stored[2];
    m_Reader->ReadUncached(stored, m_StartOffset + static_cast<uint64_t>(object.m_ByteStart) + offset, sizeof(stored));
    if (m_IsBigEndian)
        for (int32_t& value : stored)
            serialize_detail::SwapEndianBytes(value);
    script.localFileIndex = stored[0];
    script.pathID = stored[1];
    return true;
}

// Returns the index of a record with this class, flag and script, adding one if needed. An added
// record takes the base's hash and a copy of its tree, since its objects were stored in that
// layout; a negative baseIndex means no base. It may grow m_Types, so references into that table
// do not survive the call.
int32_t SerializedFile::FindOrAddType(const ClassType* classType, bool stripped, int16_t scriptTypeIndex, int32_t baseIndex)
{
    const int32_t classID = ClassIDOf(classType);
    // A record of another class than its base's only joins records split from that same base,
    // so objects of different stored layouts never share a record.
    const bool otherClass = baseIndex >= 0 && ClassIDOf(m_Types[baseIndex].m_ClassType) != classID;
    // If objects of records 2 and 5 both become class 9, they get two records, split from 2 and
    // from 5. Sharing one would read half of them with the wrong tree.
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const SerializedType& type = m_Types[i];
        if (ClassIDOf(type.m_ClassType) == classID && type.m_IsStripped == stripped && type.m_ScriptTypeIndex == scriptTypeIndex &&
            (!otherClass || type.m_SplitFrom == baseIndex))
            return static_cast<int32_t>(i);
    }
    SerializedType added;
    added.m_ClassType = classType;
    added.m_IsStripped = stripped;
    added.m_ScriptTypeIndex = scriptTypeIndex;
    if (baseIndex >= 0)
    {
        const SerializedType& base = m_Types[baseIndex];
        added.m_TypeHash = base.m_TypeHash;
        added.m_SplitFrom = baseIndex;
        if (base.m_TypeTree != nullptr)
        {
            added.m_TypeTree = VZ_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
            *added.m_TypeTree = *base.m_TypeTree;
        }
    }
    // The table takes over the tree pointer along with the copied record, and FreeTypes deletes it
    // later.
    m_Types.push_back(added);
    return static_cast<int32_t>(m_Types.size() - 1);
}

bool SerializedFile::IsDefaultResourcesScript(int16_t scriptTypeIndex) const
{
    if (scriptTypeIndex < 0 || static_cast<size_t>(scriptTypeIndex) >= m_ScriptTypes.size())
        return false;
    const LocalFileObjectID& script = m_ScriptTypes[scriptTypeIndex];
    // The file index counts externals from 1: index 1 is m_Externals[0]. Anything below 1 names no
    // external.
    if (script.localFileIndex < 1 || static_cast<size_t>(script.localFileIndex) > m_Externals.size() ||
        script.pathID != kDefaultResourcesScriptPathID)
        return false;
    const ExternalReference& external = m_Externals[static_cast<size_t>(script.localFileIndex) - 1];
    // Either match is enough. Formats below 5 store no GUID, so the path alone must be able to
    // decide.
    return external.pathName == kDefaultResourcesPath || external.guid == kDefaultResourcesGUID;
}

// Gives the type index that objects of this record should have after the remap, which is the same
// index when nothing changes.
int32_t SerializedFile::RemappedTypeIndex(int32_t typeIndex)
{
    const SerializedType& type = m_Types[typeIndex];
    int32_t newClassID;
    // Records without a class and those that host managed objects are told apart by script, not by
    // class ID. They change only if the script is the default resources one.
    if (type.m_ClassType == nullptr || HostsManagedObject(*type.m_ClassType))
    {
        if (!IsDefaultResourcesScript(type.m_ScriptTypeIndex))
            return typeIndex;
        newClassID = kDefaultResourcesScriptClassID;
    }
    else
    {
        const int32_t classID = ClassIDOf(type.m_ClassType);
        newClassID = ClassIDRemap::Remap(classID);
        if (newClassID == classID)
            return typeIndex;
    }
    const bool stripped = type.m_IsStripped;
    // The new record carries no script, hence -1. The old record stays in the table, so indices
    // already handed out remain valid.
    return FindOrAddType(FindClassTypeForID(newClassID), stripped, -1, typeIndex);
}

void SerializedFile::RemapClassIDs()
{
    if (s_ObjectHooks == nullptr)
        return;
    // An object's new type depends on its type record alone, and asking again gives the same
    // answer: it is found once per record. The objects name only the records of the parse; the
    // records added come after those.
    constexpr int32_t kNotFound = -1;
    // Objects of one record mostly come together: a run of them looks its record up once.
    dynamic_array<int32_t> remapped(m_Types.size(), kNotFound, kMemTempAlloc);
    uint32_t runIndex = 0;
    uint32_t runNewIndex = 0;
    bool inRun = false;
    for (SerializedObjectRecord& object : m_Objects)
    {
        // For the type indices 0, 0, 3, 3, 0 the table is looked up three times and
        // RemappedTypeIndex called twice. runIndex holds the index from before the remap, because
        // that is what the next object still has.
        if (!inRun || object.m_TypeIndex != runIndex)
        {
            int32_t& newIndex = remapped[object.m_TypeIndex];
            if (newIndex == kNotFound)
                newIndex = RemappedTypeIndex(static_cast<int32_t>(object.m_TypeIndex));
            runIndex = object.m_TypeIndex;
            runNewIndex = static_cast<uint32_t>(newIndex);
            inRun = true;
        }
        object.m_TypeIndex = runNewIndex;
    }
}

// ---------------------------------------------------------------------------------------------
// Objects

const SerializedObjectRecord* SerializedFile::SearchObject(int64_t pathID) const
{
    // lower_bound stops at the first ID that is not smaller: among 1, 4 and 9 a search for 5 stops
    // at 9, which is not equal, and gives null. It depends on the ascending order enforced by the
    // parse.
    const SerializedObjectRecord* found = std::lower_bound(
        m_Objects.begin(), m_Objects.end(), pathID, [](const SerializedObjectRecord& record, int64_t id) { return record.m_PathID < id; });
    return found != m_Objects.end() && found->m_PathID == pathID ? found : nullptr;
}

bool SerializedFile::IsAvailable(int64_t pathID) const
{
    return FindObject(pathID) != nullptr;
}

const ClassType* SerializedFile::GetClassTypeOfObject(int64_t pathID) const
{
    const SerializedObjectRecord* object = FindObject(pathID);
    // Null has two meanings here: no such object, or an object whose class is unknown.
    return object != nullptr ? m_Types[object->m_TypeIndex].m_ClassType : nullptr;
}

int64_t SerializedFile::GetHighestPathID() const
{
    // The last record has the highest ID because the table ascends. The 0 for an empty table can
    // also be a real path ID.
    return m_Objects.empty() ? 0 : m_Objects.back().m_PathID;
}

bool SerializedFile::GetObjectInfo(int64_t pathID, const ClassType*& classType, LocalFileObjectID& script, MemLabelId& label) const
{
    const SerializedObjectRecord* object = FindObject(pathID);
    // The outputs are left as they were when the object does not exist.
    if (object == nullptr)
        return false;
    GetObjectInfo(*object, classType, script, label);
    return true;
}

void SerializedFile::GetProducibleObjectIDs(dynamic_array<int64_t>& out) const
{
    AppendProducibleObjects(out, nullptr);
}

void SerializedFile::GetProducibleObjectIDs(dynamic_array<int64_t>& out, dynamic_array<const ClassType*>& classes) const
{
    AppendProducibleObjects(out, &classes);
}

// Appends to both arrays without clearing them. One class is added for each path ID, so arrays of
// equal length stay matched by index.
void SerializedFile::AppendProducibleObjects(dynamic_array<int64_t>& out, dynamic_array<const ClassType*>* classes) const
{
    // Reserves for the case that every object is producible, so the resize below does not move the
    // array again and again.
    out.reserve(out.size() + m_Objects.size());
    if (classes != nullptr)
        classes->reserve(classes->size() + m_Objects.size());
    // Objects of one type mostly come together: a run of them, told by its type record or else its
    // class, asks whether it is producible once and is appended at once.
    const size_t count = m_Objects.size();
    size_t first = 0;
    while (first < count)
    {
        const uint32_t typeIndex = m_Objects[first].m_TypeIndex;
        const ClassType* type = m_Types[typeIndex].m_ClassType;
        size_t end = first + 1;
        while (end < count && (m_Objects[end].m_TypeIndex == typeIndex || m_Types[m_Objects[end].m_TypeIndex].m_ClassType == type))
            ++end;
        // Unknown classes are left out before the hook is asked. A type that is not null also
        // means that the hooks are set.
        if (type != nullptr && s_ObjectHooks->isProducible(*type))
        {
            const size_t size = out.size();
            out.resize_uninitialized(size + (end - first));
            int64_t* pathIDs = out.data() + size;
            for (size_t i = first; i < end; ++i)
                pathIDs[i - first] = m_Objects[i].m_PathID;
            if (classes != nullptr)
                for (size_t i = first; i < end; ++i)
                    classes->push_back(type);
        }
        first = end;
    }
}

void SerializedFile::AddExternal(const ExternalReference& external)
{
    m_Externals.push_back(external);
}

// Swaps ownership: the caller gets the old reader, and the file will delete the new one under
// m_MemLabel unless it is exchanged again first.
CacheReaderBase* SerializedFile::ExchangeReader(CacheReaderBase* reader)
{
    // A held block belongs to the reader given back.
    ReleaseSequentialBlock();
    CacheReaderBase* previous = m_Reader;
    m_Reader = reader;
    return previous;
}

void SerializedFile::BeginSequentialReads()
{
    // Sets the mode alone. The shared transfer is made by the first read that can use it.
    m_SequentialReads = true;
}

void SerializedFile::EndSequentialReads()
{
    // The block has to be closed while the transfer that holds it still exists.
    ReleaseSequentialBlock();
    VZ_DELETE(m_SequentialRead, m_MemLabel);
    m_SequentialRead = nullptr;
    m_SequentialReads = false;
}

void SerializedFile::ReleaseSequentialBlock()
{
    // A block in use by a running read stays open: a nested read comes through here too, and
    // closing it would pull the data away from the outer one. An open block implies that
    // m_SequentialRead is not null.
    if (!m_SequentialReaderOpen || m_SequentialReadBusy)
        return;
    m_SequentialRead->GetCachedReader().Close();
    m_SequentialReaderOpen = false;
}

// In line: the whole-file load's read of every object.
inline size_t SerializedFile::ReadSequentially(size_t position, uint32_t size, int32_t options, MemLabelId label, Object& object)
{
    // The transfer's options are those of the reads so far; other options need a transfer of
    // their own.
    if (m_SequentialRead != nullptr && m_SequentialRead->GetFlags() != options)
    {
        // Closed before the transfer goes, since the open block belongs to its cached reader.
        ReleaseSequentialBlock();
        VZ_DELETE(m_SequentialRead, m_MemLabel);
        m_SequentialRead = nullptr;
    }
    if (m_SequentialRead == nullptr)
        m_SequentialRead = VZ_NEW(BinaryReadTransfer, m_MemLabel)(options, label);
    BinaryReadTransfer& read = *m_SequentialRead;
    // What a fresh transfer would start with.
    read.SetMemoryLabel(label);
    // Cleared for each object, so that nothing set during the previous read carries over.
    read.SetUserData(nullptr);
    CachedReader& reader = read.GetCachedReader();
    // Between objects the reader stays open and just its window moves, so neighbouring objects
    // need not open and close it each time.
    if (m_SequentialReaderOpen)
        reader.MoveWindow(position, size);
    else
        reader.Open(m_Reader, position, size);
    m_SequentialReaderOpen = true;
    reader.SetResourceImages(m_ResourceImages);
    // Reading one object may lead to a read of another from the same file. The flag sends that one
    // to ReadBinary with a transfer of its own and keeps this block open.
    m_SequentialReadBusy = true;
    s_ObjectHooks->readBinary(object, read);
    m_SequentialReadBusy = false;
    // Ends the window but not the reader, which stays open for the next object.
    const size_t end = reader.EndWindow();
    // An end before the start counts as nothing read; the plain difference would wrap to a huge
    // size.
    return end > position ? end - position : 0;
}

void SerializedFile::ReadObject(int64_t pathID, int32_t mode, bool persistent, const TypeTree** storedTree, bool* readTolerantly, Object& object)
{
    // For an unknown path ID the object and storedTree stay untouched; only readTolerantly is set.
    if (const SerializedObjectRecord* record = FindObject(pathID))
        ReadObject(*record, mode, persistent, storedTree, readTolerantly, object);
    else if (readTolerantly != nullptr)
        *readTolerantly = false;
}

// Fills the object in one of three ways: a reset for an empty record, a read led by the stored
// tree, or a direct binary read. The tree handed out through storedTree still belongs to the file
// and must not be kept beyond its life.
void SerializedFile::ReadObject(const SerializedObjectRecord& record, int32_t mode, bool persistent, const TypeTree** storedTree,
                                bool* readTolerantly, Object& object)
{
    if (readTolerantly != nullptr)
        *readTolerantly = false;
    if (s_ObjectHooks == nullptr)
        return;
    SerializedType& type = m_Types[record.m_TypeIndex];
    // Told before the read, which does not change it: nothing of the caller's is held across it.
    if (storedTree != nullptr)
        *storedTree = type.m_TypeTree;

    // The stored layout is compared with the running class's once per type record.
    if (m_HasTypeTrees && type.m_MayCompareLayout && type.m_LayoutDiffers == -1)
        CompareLayout(type, object);

    s_ObjectHooks->setPersistent(object, persistent);
    // An empty record has no data to read, so the object gets its defaults.
    if (record.m_ByteSize == 0)
        s_ObjectHooks->reset(object);
    else
    {
        int32_t options = static_cast<int32_t>(m_Options) | kSerializedFileTransfer;
        if (m_IsBigEndian)
            options |= kTransferSwapEndianess;
        if (mode == kReadModeLoading)
            options |= kTransferResolveAmongLoadedObjects;
        const size_t position = static_cast<size_t>(m_StartOffset) + record.m_ByteStart;
        const MemLabelId label = s_ObjectHooks->getMemoryLabel(object);
        // Only 0 means that the layouts were found equal; -1, never compared, is treated like 1. A
        // little-endian object with an equal layout, or without a tree, takes the binary read
        // instead.
        if (type.m_TypeTree != nullptr && (type.m_LayoutDiffers != 0 || m_IsBigEndian))
        {
            ReadTolerantly(type, position, record.m_ByteSize, options, label, object);
            if (readTolerantly != nullptr)
                *readTolerantly = true;
        }
        // The binary transfer cannot swap: a big-endian object without a stored tree stays unread.
        else if (!m_IsBigEndian)
        {
            // Sequential reads share one transfer, unless it is in use by the read that asks.
            const size_t consumed = m_SequentialReads && !m_SequentialReadBusy ? ReadSequentially(position, record.m_ByteSize, options, label, object)
                                                                               : ReadBinary(position, record.m_ByteSize, options, label, object);
            // The binary read follows the running class's layout alone, so a different byte count
            // is its one sign that the stored layout does not fit.
            if (consumed != record.m_ByteSize)
                ReportLayoutMismatch(type.m_ClassType, record.m_ByteSize, consumed, object);
        }
    }
    // Done after the read, so that neither the reset nor values from the file replace these flags.
    if (m_Options & kOptionBuiltinResources)
        s_ObjectHooks->setHideFlags(object, kBuiltinResourcesHideFlags);
}

// Builds the running class's tree from the object at hand and stores the verdict in the type
// record. The first object read of a record thus decides for all later ones.
void SerializedFile::CompareLayout(SerializedType& type, Object& object)
{
    TypeTree running(kMemTypeTree);
    TypeTreeCache::GetTypeTree(&object, static_cast<int32_t>(m_Options) | kGenerateForLayoutComparison, running);
    // A missing stored tree or an empty running one counts as different, so the binary read is not
    // chosen on the strength of a comparison that could not be made.
    const bool equal = type.m_TypeTree != nullptr && running.GetNodeCount() > 0 && TypeTreesEqual(type.m_TypeTree->Root(), running.Root());
    type.m_LayoutDiffers = equal ? 0 : 1;
}

void SerializedFile::ReadTolerantly(const SerializedType& type, size_t position, uint32_t size, int32_t options, MemLabelId label, Object& object)
{
    // The reader opened below works on the same m_Reader, so a block held by the sequential
    // transfer is given back first.
    ReleaseSequentialBlock();
    SafeBinaryRead read;
    CachedReader& reader = read.Prepare(type.m_TypeTree->Root(), position, size, options, label);
    reader.Open(m_Reader, position, size);
    reader.SetResourceImages(m_ResourceImages);
    // Fields that the stored layout lacks are not written by the read. The reset gives them
    // defaults in place of whatever the object held before.
    s_ObjectHooks->reset(object);
    s_ObjectHooks->readTolerant(object, read);
    const size_t end = reader.Close();
    const size_t consumed = end > position ? end - position : 0;
    // Reading less than the record's size is no error here, since the stored data may hold fields
    // that the running class does not read. Going past the end is one.
    if (consumed > size)
        ReportLayoutMismatch(type.m_ClassType, size, consumed, object);
}

// Reads with a transfer made for this one object: the way taken outside sequential mode, and for
// reads nested in a sequential one.
size_t SerializedFile::ReadBinary(size_t position, uint32_t size, int32_t options, MemLabelId label, Object& object)
{
    ReleaseSequentialBlock();
    BinaryReadTransfer read(options, label);
    CachedReader& reader = read.GetCachedReader();
    reader.Open(m_Reader, position, size);
    reader.SetResourceImages(m_ResourceImages);
    s_ObjectHooks->readBinary(object, read);
    const size_t end = reader.Close();
    return end > position ? end - position : 0;
}

// Reports an error and changes nothing else: the object keeps what was read. The wording depends
// on whether the class is unknown, hosts a managed object, or is producible.
void SerializedFile::ReportLayoutMismatch(const ClassType* classType, uint32_t expected, size_t read, Object& object) const
{
    const int readBytes = static_cast<int>(read);
    const int expectedBytes = static_cast<int>(expected);
    if (classType == nullptr)
    {
        VZ_REPORT(kModeError, "Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)", readBytes, expectedBytes);
        return;
    }
    if (HostsManagedObject(*classType))
    {
        // The script hooks are optional. Without them, or for a script not loaded, the name is
        // empty and a general phrase takes its place.
        const core::string script = s_ScriptHooks != nullptr ? s_ScriptHooks->getLoadedScriptClassName(object) : core::string();
        const core::string described = script.empty() ? core::string("script unknown or not yet loaded") : "probably " + script + "?";
        VZ_REPORT(kModeError,
                  "A scripted object (%s) has a different serialization layout when loading. (Read %d bytes but expected %d bytes)\nDid you #ifdef "
                  "VUZAD_EDITOR a section of your serialized properties in any of your scripts?",
                  described.c_str(),
                  readBytes,
                  expectedBytes);
    }
    else if (s_ObjectHooks->isProducible(*classType))
        VZ_REPORT(kModeError,
                  "Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                  s_ObjectHooks->getClassName(*classType),
                  readBytes,
                  expectedBytes);
    else
        VZ_REPORT(kModeError,
                  "Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but expected %d bytes)",
                  ClassIDOf(classType),
                  readBytes,
                  expectedBytes);
}
