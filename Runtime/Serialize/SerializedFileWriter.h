#pragma once
// Writes serialized files in the form SerializedFile reads, format 17 (24-byte tree nodes) or 20
// (32-byte nodes and an empty reference-type section): the big-endian header, then the metadata
// for build target 9 and engine version "2019.2.17f1" (the type records, with flat type-tree
// blobs when the file stores trees, the objects in ascending path-ID order, the script types,
// the externals, an empty user information), then the objects' bytes. Paddings are zeros, so
// equal content gives identical bytes whatever order the objects were added in.
#include <cstdint>
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/dynamic_block_array.h"

class TypeTree;

class SerializedFileWriter
{
public:
    static constexpr int32_t kDefaultFormatVersion = 17;

    // formatVersion 17 or 20; with typeTrees every type record stores its tree.
    explicit SerializedFileWriter(int32_t formatVersion = kDefaultFormatVersion, bool typeTrees = false);

    // A type record and its index. The tree (copied; null for none) is required when the file
    // stores trees; either way it gives the record's type hash.
    int32_t AddType(int32_t classID, const TypeTree* tree, int16_t scriptTypeIndex = -1, const Hash128& scriptHash = Hash128());
    // A script object that type records name by index; its index.
    int32_t AddScriptType(const LocalFileObjectID& script);
    // Another file that references point into; its local file index (1 for the first).
    int32_t AddExternal(const ExternalReference& external);
    // The object with its stored bytes (copied).
    void AddObject(int64_t pathID, int32_t typeIndex, const void* data, size_t size);

    // The whole file into out. False, after an error report, for another format, a repeated path
    // ID, a type or script index out of range, a type without the tree the file needs, or a file
    // of 4294967295 bytes or more.
    bool Write(dynamic_array<uint8_t>& out) const;

    int32_t GetFormatVersion() const { return m_FormatVersion; }

private:
    struct Type
    {
        int32_t classID;
        int16_t scriptTypeIndex;
        Hash128 scriptHash;
        Hash128 typeHash;
        // Where its tree's blob lies in m_TreeBlobs; size 0 without a tree.
        size_t blobStart;
        size_t blobSize;
    };
    struct StoredObject
    {
        int64_t pathID;
        int32_t typeIndex;
        size_t dataStart;
        size_t dataSize;
    };

    int32_t m_FormatVersion;
    bool m_TypeTrees;
    dynamic_array<Type> m_Types;
    dynamic_array<uint8_t> m_TreeBlobs;
    dynamic_array<StoredObject> m_Objects;
    dynamic_array<uint8_t> m_ObjectData;
    dynamic_array<LocalFileObjectID> m_ScriptTypes;
    dynamic_block_array<ExternalReference, 64> m_Externals;
};
