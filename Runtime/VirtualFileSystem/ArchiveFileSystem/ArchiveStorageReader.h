#pragma once
// Reads an archive: one file holding named files (nodes) in one data stream cut into blocks,
// each stored, LZMA- or LZ4-compressed. The reader recognises the archive kind by its
// signature ("VuzadFS", "VuzadWeb", "VuzadRaw", "VuzadArchive"), parses the header, the block
// table and the directory, and reads any byte range of the uncompressed stream. Decoded blocks
// (or windows of streamed blocks) are kept in a cache of block states shared by all readers of
// the archive. Integers are big-endian; sizes and counts from the file are checked against the
// file before anything is allocated or read.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/Compression/Compression.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

enum ArchiveHeaderFlags : uint32_t
{
    kArchiveCompressionTypeMask = 0x3f,
    kArchiveBlocksInfoHasDirectory = 0x40,
    kArchiveBlocksInfoAtEnd = 0x80,
    kArchiveWebSignature = 0x100,
};

enum StorageBlockFlags : uint16_t
{
    kStorageBlockCompressionTypeMask = 0x3f,
    kStorageBlockStreamed = 0x40,
};

enum StorageNodeFlags : uint32_t
{
    kStorageNodeDirectory = 0x1,
    kStorageNodeSerializedFile = 0x4,
};

struct ArchiveStorageHeader
{
    core::string signature{"VuzadFS", kMemFile};
    uint32_t formatVersion = 6;
    core::string playerVersion{"5.x.x", kMemFile};
    core::string engineVersion{"2019.2.17f1", kMemFile};
    uint64_t size = 0;
    uint32_t compressedBlocksInfoSize = 0;
    uint32_t uncompressedBlocksInfoSize = 0;
    uint32_t flags = 0;
};

struct StorageBlock
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;
};

struct StorageNode
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    core::string path;
};

struct ArchiveBlockState;
class BigEndianReader;
class MultiBlocksMemoryFileData;

class ArchiveStorageReader
{
public:
    enum Result : int32_t
    {
        kResultSuccess = 0,
        kResultReadError = 1,
        kResultInvalidFormat = -1,
    };
    // Bounds for values read from archives.
    static constexpr uint32_t kMaxBlocksInfoSize = 64 * 1024 * 1024;
    static constexpr uint32_t kMaxWholeBlockSize = 256 * 1024 * 1024;
    static constexpr uint32_t kStreamWindowSize = 65536;
    // Input buffers of whole-block reads are kept up to this size; larger ones are let go.
    static constexpr size_t kMaxKeptInputSize = 4 * 1024 * 1024;
    static constexpr uint64_t kMaxDirectorySearchBytes = 16 * 1024 * 1024;
    // Above any expansion LZMA (about 7,000 to 1) or LZ4 (about 255 to 1) can reach.
    static constexpr uint64_t kMaxCompressionRatio = 16384;

    // Reference count 1; delete through Release.
    explicit ArchiveStorageReader(MemLabelId label);

    // 0 success, 1 read error, -1 unknown or invalid format. The file stays open on success;
    // the caller releases it.
    int32_t Initialize(const FileEntryData& archiveEntry, uint64_t baseOffset, bool closeWhenIdle, bool reportErrors);
    // One open or release per user; the archive file is open while the count is above 0.
    bool OpenArchiveFile(bool reportErrors);
    void ReleaseArchiveFile();
    // Reads from the uncompressed data stream; false when a block cannot be read in full.
    bool ReadRange(uint64_t offset, uint64_t size, void* buffer, uint64_t& bytesRead);

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const std::vector<StorageBlock>& GetBlocks() const { return m_Blocks; }
    const std::vector<StorageNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<uint64_t>& GetUncompressedStart() const { return m_UncompressedStart; }
    const dynamic_array<uint64_t>& GetCompressedStart() const { return m_CompressedStart; }
    uint64_t GetDataStart() const { return m_DataStart; }
    uint64_t GetDataSize() const { return m_UncompressedStart.empty() ? 0 : m_UncompressedStart.back(); }
    bool IsDirectoryComplete() const { return m_DirectoryComplete.load(); }
    FileEntryData& GetArchiveEntry() { return m_ArchiveEntry; }
    const core::string& GetNodePrefix() const { return m_NodePrefix; }
    void SetNodePrefix(const char* prefix) { m_NodePrefix = prefix != nullptr ? prefix : ""; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    void SetArchiveFolder(const core::string& folder) { m_ArchiveFolder = folder; }
    // Block states cached now (for tests and diagnostics).
    size_t GetCachedStateCount();

    void AddRef() { m_RefCount.fetch_add(1); }
    void Release();

private:
    ~ArchiveStorageReader();

    int32_t ReadHeaderAndDirectory(uint64_t baseOffset);
    int32_t ReadVuzadFS(BigEndianReader& input, uint64_t baseOffset);
    int32_t ReadVuzadArchive(BigEndianReader& input, uint64_t baseOffset);
    int32_t ReadLegacy(BigEndianReader& input, uint64_t baseOffset, bool raw);
    int32_t ReadBlocksInfo(BigEndianReader& input);
    static int32_t ReadNodes(BigEndianReader& input, uint32_t count, std::vector<StorageNode>& nodes);
    static int32_t ReadLegacyDirectory(BigEndianReader& input, uint64_t streamSize, std::vector<StorageNode>& nodes);
    // Running sums and the checks of blocks and nodes against each other and the file.
    int32_t FinishLayout(uint64_t fileSize);
    int32_t ValidateNodes(const std::vector<StorageNode>& nodes) const;
    int32_t Invalid(const char* reason) const;

    bool ReadRaw(uint64_t offset, uint64_t size, void* buffer);
    bool ReadBlock(uint32_t block, void* buffer, uint64_t& bytesRead);
    bool ReadPart(uint32_t block, uint64_t offsetInBlock, uint64_t size, void* buffer, uint64_t& bytesRead);
    ArchiveBlockState* FindCachedState(uint32_t block, uint64_t offsetInBlock);
    ArchiveBlockState* AcquireState(uint32_t block);
    // The least recently used idle state (only among those holding no block when emptyOnly), or a
    // new one; it is returned busy, with one user, begun on block.
    ArchiveBlockState* TakeIdleState(uint32_t block, bool emptyOnly);
    // Empties a taken state (its decoder is kept) and makes it idle.
    void DropState(ArchiveBlockState* state);
    void ReleaseState(ArchiveBlockState* state);
    void BeginBlock(ArchiveBlockState& state, uint32_t block);
    int32_t DecodeWholeBlock(ArchiveBlockState& state, uint8_t* destination);
    int32_t DecodeChunk(ArchiveBlockState& state, uint32_t limit, uint8_t* destination);
    void FreeCachedStates();
    IDecompressor* GetDecompressor(uint32_t type);
    bool IsStreamed(uint32_t block) const { return (m_Blocks[block].flags & kStorageBlockStreamed) != 0; }
    uint32_t BlockType(uint32_t block) const { return m_Blocks[block].flags & kStorageBlockCompressionTypeMask; }
    void SearchDirectory(uint64_t offset, const void* bytes, uint64_t size);

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    ArchiveStorageHeader m_Header;
    uint8_t m_Hash[16] = {};
    std::vector<StorageBlock> m_Blocks;
    std::vector<StorageNode> m_Nodes;
    dynamic_array<uint64_t> m_UncompressedStart;
    dynamic_array<uint64_t> m_CompressedStart;
    std::atomic<bool> m_DirectoryComplete{false};
    FileEntryData m_ArchiveEntry;
    FileAccessor m_File;
    bool m_CloseWhenIdle = true;
    bool m_ReportErrors = true;
    uint64_t m_DataStart = 0;
    int32_t m_OpenCount = 0;
    Mutex m_FileMutex;
    core::string m_NodePrefix;
    core::string m_ArchiveFolder;
    bool m_LegacyLzmaHeader = false;
    dynamic_array<ArchiveBlockState*> m_CachedStates;
    Mutex m_CacheMutex;
    std::atomic<uint32_t> m_UseCounter{0};
    // Created on first use; a thread that loses the race to install one deletes its own.
    std::atomic<IDecompressor*> m_Decompressors[kCompressionCount] = {};
    // The temporary state of whole non-streamed block reads, kept with its input buffer for the
    // next one; a read that finds it taken uses a state of its own.
    std::atomic<ArchiveBlockState*> m_SpareWholeBlockState{nullptr};
    // Legacy "VuzadWeb": the start of the stream collected until its directory parses.
    MultiBlocksMemoryFileData* m_DirectorySearch = nullptr;
    bool m_DirectoryUnreadable = false;
    Mutex m_DirectoryMutex;
};
