/*
 * Parses archive headers, block tables and directories, and serves ranges of the uncompressed
 * data. Initialize chooses a parser by signature, then FinishLayout builds running sums of block
 * sizes that turn a data offset into a block and a stored position. ReadRange walks the blocks: a
 * whole block is decoded straight into the caller's buffer, a part goes through a cached
 * ArchiveBlockState. m_FileMutex guards the archive file, m_CacheMutex the list of states and
 * m_DirectoryMutex the search for a directory that lies inside compressed data. The archive file
 * has to be open while ranges are read.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MultiBlocksMemoryFileData.h"

// One decoded block, or the current window of a streamed block.
struct ArchiveBlockState
{
    // kNoBlock marks a state that holds no data and may be given to any block.
    uint32_t blockIndex = kNoBlock;
    uint32_t windowStart = 0; // offset within the block of the first buffered byte
    uint32_t buffered = 0;    // bytes of the window
    dynamic_array<uint8_t> output{kMemFile};
    // Counts the callers that hold the state. TakeIdleState reuses a state only when this is 0, so
    // the count keeps the output in place while it is copied.
    std::atomic<uint32_t> users{0};
    // An exclusive claim, 1 while set. A state with a whole block gives it up after decoding,
    // since its output no longer changes; a streamed state keeps it until release, since every
    // further read may move its window.
    std::atomic<uint32_t> busy{0};
    // Value of m_UseCounter at the last use; among the usable states the one with the smallest
    // value is reused first.
    uint32_t lastUse = 0;
    // Made by the decompressor of decoderType and has to be released through that same type.
    void* decoderState = nullptr;
    uint32_t decoderType = 0;
    dynamic_array<uint8_t> input{kMemFile};
    // Bytes of input already taken by the decoder; when it equals input.size(), the next piece of
    // stored data is read.
    uint32_t inputConsumed = 0;
    uint32_t inputRead = 0; // stored bytes of the block read so far

    static constexpr uint32_t kNoBlock = 0xFFFFFFFF;

    // Does not wait: false means another thread has the claim, and the caller moves on to another
    // state.
    bool TryMarkBusy()
    {
        uint32_t expected = 0;
        return busy.compare_exchange_strong(expected, 1);
    }
};

// Big-endian values and NUL-terminated strings from a file, read through a small buffer and
// never past the given end.
class BigEndianReader
{
public:
    static constexpr size_t kMaxStringLength = 65536;

    BigEndianReader(FileAccessor& file, uint64_t position, uint64_t end)
        : m_File(file)
        , m_Position(position)
        , m_End(end)
    {
    }

    // Position of the next unread byte in the file, not of the end of the buffered bytes.
    uint64_t Position() const { return m_Position; }
    uint64_t Remaining() const { return m_End > m_Position ? m_End - m_Position : 0; }
    // The buffered bytes belong to the old position and are dropped. The new position is not
    // checked here; beyond the end Remaining() is 0 and the next read fails.
    void SetPosition(uint64_t position)
    {
        m_Position = position;
        m_BufferStart = m_BufferEnd = 0;
    }

    // Copies from the buffer and refills it as often as needed. On failure, out may already hold
    // the first part of the data.
    bool ReadBytes(void* out, uint64_t count)
    {
        uint8_t* destination = static_cast<uint8_t*>(out);
        while (count > 0)
        {
            if (!Fill())
                return false;
            uint64_t available = m_BufferEnd - m_BufferStart;
            uint64_t n = count < available ? count : available;
            memcpy(destination, m_Buffer + m_BufferStart, size_t(n));
            m_BufferStart += n;
            m_Position += n;
            destination += n;
            count -= n;
        }
        return true;
    }
    // A skip inside the buffer only moves its start; a longer one empties it, and the next Fill
    // reads from the new position. With 100 bytes buffered, skipping 20 leaves 80, and skipping
    // 150 leaves none.
    bool Skip(uint64_t count)
    {
        if (count > Remaining())
            return false;
        uint64_t available = m_BufferEnd - m_BufferStart;
        if (count <= available)
            m_BufferStart += count;
        else
            m_BufferStart = m_BufferEnd = 0;
        m_Position += count;
        return true;
    }
    // Builds the value from its most significant byte down, whatever the byte order of the
    // machine: the bytes 0x01 0x02 give 0x0102. value is left untouched when the read fails.
    template<typename T>
    bool Read(T& value)
    {
        uint8_t bytes[sizeof(T)];
        if (!ReadBytes(bytes, sizeof(T)))
            return false;
        T result = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            result = T((uint64_t(result) << 8) | bytes[i]);
        value = result;
        return true;
    }
    // A string that reaches the end without a NUL is taken as it stands; false when nothing is
    // left or the string is longer than any path can be.
    bool ReadString(core::string& out)
    {
        out.clear();
        if (Remaining() == 0)
            return false;
        while (Remaining() > 0)
        {
            if (!Fill())
                return false;
            const uint8_t* start = m_Buffer + m_BufferStart;
            size_t available = size_t(m_BufferEnd - m_BufferStart);
            const void* nul = memchr(start, 0, available);
            size_t n = nul != nullptr ? size_t(static_cast<const uint8_t*>(nul) - start) : available;
            // The length is added up over all refills, so a string may span several buffers: 65536
            // characters pass, one more is refused before it is appended.
            if (out.size() + n > kMaxStringLength)
                return false;
            out.append(reinterpret_cast<const char*>(start), n);
            m_BufferStart += n;
            m_Position += n;
            if (nul != nullptr)
            {
                // The NUL is consumed but not stored, so the next read starts right after it.
                m_BufferStart += 1;
                m_Position += 1;
                return true;
            }
        }
        return true;
    }

private:
    // Refills only an empty buffer, from m_Position. Less than asked for is still a success as
    // long as something came; callers loop and meet the real end at their next call.
    bool Fill()
    {
        if (m_BufferStart < m_BufferEnd)
            return true;
        // Limiting the request to the given end keeps a reader of one section from seeing the
        // bytes that follow it.
        uint64_t want = Remaining() < sizeof(m_Buffer) ? Remaining() : sizeof(m_Buffer);
        if (want == 0)
            return false;
        uint64_t got = 0;
        while (got < want)
        {
            uint64_t n = 0;
            if (!m_File.ReadAt(m_Position + got, want - got, m_Buffer + got, n) || n == 0)
                break;
            got += n;
        }
        m_BufferStart = 0;
        m_BufferEnd = got;
        return got > 0;
    }

    // Held by reference, so the accessor has to outlive the reader.
    FileAccessor& m_File;
    uint64_t m_Position;
    uint64_t m_End;
    uint8_t m_Buffer[4096];
    uint64_t m_BufferStart = 0;
    uint64_t m_BufferEnd = 0;
};

namespace
{
// A value read short is a read error, a value out of bounds an invalid archive.
#define VZ_READ(expression)                                                                                                                          \
    do                                                                                                                                               \
    {                                                                                                                                                \
        if (!(expression))                                                                                                                           \
            return ArchiveStorageReader::kResultReadError;                                                                                           \
    } while (0)

// Splits the path at both separators and refuses a component that is exactly "..". "a/../b" and
// "a\\.." are refused, while "a..b" and "..." pass. The loop runs to path.size() inclusive so that
// the last component is checked as well.
bool IsRelativeAndContained(const core::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\')
        return false;
    // No ".." component, whichever separator delimits it.
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i)
    {
        if (i == path.size() || path[i] == '/' || path[i] == '\\')
        {
            if (i - start == 2 && path[start] == '.' && path[start + 1] == '.')
                return false;
            start = i + 1;
        }
    }
    return true;
}

// Legacy directories store no flags: names without extension and ".assets"/".sharedAssets" files are serialized files.
uint32_t LegacyNodeFlags(const core::string& path)
{
    core::string extension = GetPathNameExtension(path);
    if (extension.empty() || extension == "assets" || extension == "sharedAssets")
        return kStorageNodeSerializedFile;
    return 0;
}
}

// ---------------------------------------------------------------------------------------------
// Life cycle

ArchiveStorageReader::ArchiveStorageReader(MemLabelId label)
    : m_Label(label)
    , m_UncompressedStart(label)
    , m_CompressedStart(label)
    , m_NodePrefix(label)
    , m_ArchiveFolder(label)
    , m_CachedStates(label)
{
}

// The cached states go before the decompressors, because their decoder states are released through
// GetDecompressor. A directory search that never finished still holds its collected bytes and is
// released first.
ArchiveStorageReader::~ArchiveStorageReader()
{
    if (m_DirectorySearch != nullptr)
        m_DirectorySearch->Release();
    FreeCachedStates();
    for (std::atomic<IDecompressor*>& decompressor : m_Decompressors)
        VZ_DELETE(decompressor.exchange(nullptr), m_Label);
    m_File.Close();
}

// fetch_sub returns the count before the decrement, so 1 means this was the last reference. The
// label is copied first because the member is gone once the destructor has run, yet the memory
// must be freed with it.
void ArchiveStorageReader::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
    {
        MemLabelId label = m_Label;
        ArchiveStorageReader* self = this;
        self->~ArchiveStorageReader();
        FreeWithLabel(self, label);
    }
}

// On success the open count taken here is kept, so the archive stays open until ReleaseArchiveFile
// is called; on failure it is given back before returning. An archive that cannot be opened counts
// as an invalid format, and a read error in the header is returned without a message from here.
int32_t ArchiveStorageReader::Initialize(const FileEntryData& archiveEntry, uint64_t baseOffset, bool closeWhenIdle, bool reportErrors)
{
    m_ArchiveEntry = archiveEntry;
    m_CloseWhenIdle = closeWhenIdle;
    m_ReportErrors = reportErrors;
    if (!OpenArchiveFile(reportErrors))
        return kResultInvalidFormat;
    int32_t result = ReadHeaderAndDirectory(baseOffset);
    if (result != kResultSuccess)
    {
        if (result == kResultInvalidFormat && reportErrors)
            VZ_REPORT(kModeError, "Unable to read header from archive file: %s", m_ArchiveEntry.GetPath());
        ReleaseArchiveFile();
        return result;
    }
    return kResultSuccess;
}

// Counts the opens: the first one opens the file, later ones only add to the count. Each success
// has to be matched by one ReleaseArchiveFile.
bool ArchiveStorageReader::OpenArchiveFile(bool reportErrors)
{
    MutexAutoLock lock(m_FileMutex);
    if (m_OpenCount == 0 && !m_File.IsOpen())
    {
        if (!m_File.Open(m_ArchiveEntry, kFileRead))
        {
            m_File.Close();
            if (reportErrors)
                VZ_REPORT(kModeError, "Unable to open archive file: %s", m_ArchiveEntry.GetPath());
            return false;
        }
    }
    ++m_OpenCount;
    return true;
}

// Without m_CloseWhenIdle this does nothing, so the count stays up and the file stays open until
// the destructor. Otherwise the last release closes the file and frees the decoding memory as
// well.
void ArchiveStorageReader::ReleaseArchiveFile()
{
    if (!m_CloseWhenIdle)
        return;
    MutexAutoLock lock(m_FileMutex);
    if (m_OpenCount == 0 || --m_OpenCount > 0)
        return;
    m_File.Close();
    // Takes m_CacheMutex while m_FileMutex is held. Code that holds m_CacheMutex must therefore
    // not call ReadRaw, which takes m_FileMutex, or the two threads could wait for each other.
    FreeCachedStates();
}

// Deletes the states without looking at their users or busy marks, so no read may be running. The
// spare state needs no decoder release: it serves only blocks that are not streamed, and
// BeginBlock makes no decoder for those.
void ArchiveStorageReader::FreeCachedStates()
{
    MutexAutoLock lock(m_CacheMutex);
    for (ArchiveBlockState* state : m_CachedStates)
    {
        if (state->decoderState != nullptr)
            if (IDecompressor* decompressor = GetDecompressor(state->decoderType))
                decompressor->ReleaseStreamState(state->decoderState);
        VZ_DELETE(state, kMemFile);
    }
    m_CachedStates.clear();
    VZ_DELETE(m_SpareWholeBlockState.exchange(nullptr), kMemFile);
}

size_t ArchiveStorageReader::GetCachedStateCount()
{
    MutexAutoLock lock(m_CacheMutex);
    return m_CachedStates.size();
}

// Creates each decompressor on first use without a lock, which matters because BeginBlock and
// FreeCachedStates call this with m_CacheMutex held. Null means stored data or an unknown type.
IDecompressor* ArchiveStorageReader::GetDecompressor(uint32_t type)
{
    // The cache has entries for the known types only; anything above is refused first.
    if (type == kCompressionNone || type >= kCompressionCount)
        return nullptr;
    IDecompressor* existing = m_Decompressors[type].load(std::memory_order_acquire);
    if (existing != nullptr)
        return existing;
    IDecompressor* created = CreateDecompressor(type, m_Label);
    if (created == nullptr)
        return nullptr;
    // When two threads create the same type at once, one exchange wins. The other fails, loads the
    // winner's pointer into existing, and that thread deletes its own object.
    if (!m_Decompressors[type].compare_exchange_strong(existing, created, std::memory_order_acq_rel))
    {
        VZ_DELETE(created, m_Label);
        return existing;
    }
    return created;
}

// ---------------------------------------------------------------------------------------------
// Header and directory

int32_t ArchiveStorageReader::Invalid(const char* reason) const
{
    if (m_ReportErrors)
        VZ_REPORT(kModeError, "Invalid archive file %s: %s", m_ArchiveEntry.GetPath(), reason);
    return kResultInvalidFormat;
}

// Reads the signature at baseOffset, hands over to the parser for that format and then has the
// common checks of FinishLayout run on the result. An unknown signature is an invalid format, not
// a read error.
int32_t ArchiveStorageReader::ReadHeaderAndDirectory(uint64_t baseOffset)
{
    uint64_t fileSize = m_File.GetFileSize();
    if (baseOffset >= fileSize)
        return kResultReadError;
    BigEndianReader input(m_File, baseOffset, fileSize);
    core::string signature(kMemTempAlloc);
    VZ_READ(input.ReadString(signature));

    int32_t result;
    if (signature == "VuzadFS")
        result = ReadVuzadFS(input, baseOffset);
    else if (signature == "VuzadArchive")
    {
        // This format stores no flags field, so the low seven bits are cleared and the directory
        // is marked as present by hand.
        m_Header.flags = (m_Header.flags & ~0x7fu) | kArchiveBlocksInfoHasDirectory;
        result = ReadVuzadArchive(input, baseOffset);
    }
    else if (signature == "VuzadRaw")
    {
        m_Header.flags = (m_Header.flags & ~0x7fu) | kArchiveBlocksInfoHasDirectory;
        result = ReadLegacy(input, baseOffset, true);
    }
    else if (signature == "VuzadWeb")
    {
        // The version is only looked at: both parsers read it themselves, so the position is put
        // back afterwards.
        uint64_t afterSignature = input.Position();
        uint32_t version = 0;
        VZ_READ(input.Read(version));
        input.SetPosition(afterSignature);
        if (version == 6)
        {
            // Version 6 uses the "VuzadFS" layout under the web signature. ReadVuzadFS replaces
            // the flags with those of the file but carries this bit over.
            m_Header.flags |= kArchiveWebSignature;
            result = ReadVuzadFS(input, baseOffset);
        }
        else
        {
            m_Header.flags &= ~0x7fu;
            result = ReadLegacy(input, baseOffset, false);
        }
    }
    else
        return kResultInvalidFormat;
    if (result != kResultSuccess)
        return result;
    // Such an archive is recorded under the signature of the layout it really has.
    if (signature == "VuzadWeb" && m_Header.formatVersion == 6)
        m_Header.signature = "VuzadFS";
    else
        m_Header.signature = signature;
    return FinishLayout(fileSize);
}

// Reads the fixed header, finds the blocks info either behind the header or at the end of the
// archive, decompresses it if needed and sets m_DataStart. ReadBlocksInfo does the parsing in both
// cases, from the file itself or from memory.
int32_t ArchiveStorageReader::ReadVuzadFS(BigEndianReader& input, uint64_t baseOffset)
{
    ArchiveStorageHeader& header = m_Header;
    uint32_t fileFlags = 0;
    VZ_READ(input.Read(header.formatVersion));
    if (header.formatVersion >= 7)
        return kResultInvalidFormat;
    VZ_READ(input.ReadString(header.playerVersion));
    VZ_READ(input.ReadString(header.engineVersion));
    VZ_READ(input.Read(header.size));
    VZ_READ(input.Read(header.compressedBlocksInfoSize));
    VZ_READ(input.Read(header.uncompressedBlocksInfoSize));
    VZ_READ(input.Read(fileFlags));
    header.flags = fileFlags | (header.flags & kArchiveWebSignature);
    if (header.compressedBlocksInfoSize > header.uncompressedBlocksInfoSize)
        return kResultInvalidFormat;
    // Tested before the buffers below are allocated, since the size comes straight from the file.
    if (header.uncompressedBlocksInfoSize > kMaxBlocksInfoSize)
        return Invalid("the blocks info is too large");

    uint64_t headerLength = input.Position() - baseOffset;
    uint64_t storedSize = header.compressedBlocksInfoSize;
    uint64_t blocksInfoOffset = headerLength;
    if ((header.flags & kArchiveBlocksInfoAtEnd) != 0)
    {
        // Keeps the subtraction below from wrapping. With a size of 1000 and 100 stored bytes, the
        // blocks info starts at 900.
        if (header.size == 0 || header.size < storedSize)
            return kResultReadError;
        blocksInfoOffset = header.size - storedSize;
    }
    uint64_t blocksInfoStart = baseOffset + blocksInfoOffset;
    // The first test catches an addition that wrapped. In the second, Remaining() + Position() is
    // the end of the file, so the whole section has to lie before it.
    if (blocksInfoStart < baseOffset || input.Remaining() + input.Position() < blocksInfoStart + storedSize)
        return kResultReadError;

    uint32_t type = header.flags & kArchiveCompressionTypeMask;
    int32_t result;
    if (type == kCompressionNone)
    {
        // The reader ends with the section, so the counts in it are checked against its own length
        // and not against the rest of the file.
        BigEndianReader blocksInfo(m_File, blocksInfoStart, blocksInfoStart + storedSize);
        result = ReadBlocksInfo(blocksInfo);
    }
    else
    {
        IDecompressor* decompressor = GetDecompressor(type);
        if (decompressor == nullptr)
            return kResultInvalidFormat;
        // Small sections stay on the stack.
        const size_t kStackLimit = 2000;
        uint8_t stackStored[kStackLimit];
        uint8_t stackUncompressed[kStackLimit];
        size_t uncompressedSize = header.uncompressedBlocksInfoSize;
        uint8_t* stored = storedSize < kStackLimit ? stackStored : static_cast<uint8_t*>(VZ_MALLOC(kMemTempAlloc, size_t(storedSize)));
        uint8_t* uncompressed =
            uncompressedSize < kStackLimit ? stackUncompressed : static_cast<uint8_t*>(VZ_MALLOC(kMemTempAlloc, uncompressedSize));
        uint64_t bytesRead = 0;
        size_t sourceSize = size_t(storedSize);
        size_t producedSize = uncompressedSize;
        // Stands for a short read, a failed decompression and a result of the wrong length; only a
        // full parse replaces it.
        result = kResultReadError;
        if (m_File.ReadAt(blocksInfoStart, storedSize, stored, bytesRead) && bytesRead == storedSize &&
            decompressor->Decompress(stored, sourceSize, uncompressed, producedSize) && producedSize == uncompressedSize)
        {
            FileEntryData memoryEntry = CreateMemoryFileEntry(kMemTempAlloc, kFileRead, uncompressed, uncompressedSize, false);
            FileAccessor memoryFile;
            if (memoryFile.Open(memoryEntry, kFileRead))
            {
                BigEndianReader blocksInfo(memoryFile, 0, uncompressedSize);
                result = ReadBlocksInfo(blocksInfo);
            }
            // The memory file reads from uncompressed, so it is closed before that buffer is
            // freed.
            memoryFile.Close();
        }
        if (stored != stackStored)
            VZ_FREE(kMemTempAlloc, stored);
        if (uncompressed != stackUncompressed)
            VZ_FREE(kMemTempAlloc, uncompressed);
    }
    if (result != kResultSuccess)
        return result;
    // With a header of 50 bytes and 100 bytes of blocks info behind it, the data starts at 150;
    // with the blocks info at the end, it starts at 50.
    uint64_t dataOffset = (header.flags & kArchiveBlocksInfoAtEnd) != 0 ? headerLength : headerLength + storedSize;
    m_DataStart = baseOffset + dataOffset;
    return kResultSuccess;
}

int32_t ArchiveStorageReader::ReadBlocksInfo(BigEndianReader& input)
{
    VZ_READ(input.ReadBytes(m_Hash, sizeof(m_Hash)));
    uint32_t blockCount = 0;
    VZ_READ(input.Read(blockCount));
    // A block record takes 4 + 4 + 2 = 10 bytes. Checking the count first keeps the resize in
    // proportion to the bytes that are there, and the 64-bit product cannot wrap.
    if (uint64_t(blockCount) * 10 > input.Remaining())
        return Invalid("the block count exceeds the blocks info");
    m_Blocks.resize(blockCount);
    for (StorageBlock& block : m_Blocks)
    {
        VZ_READ(input.Read(block.uncompressedSize));
        VZ_READ(input.Read(block.compressedSize));
        VZ_READ(input.Read(block.flags));
    }
    if ((m_Header.flags & kArchiveBlocksInfoHasDirectory) == 0)
    {
        // An archive without a directory is complete with no nodes; otherwise ReadRange would go
        // looking for one in the data.
        m_DirectoryComplete = true;
        return kResultSuccess;
    }
    uint32_t nodeCount = 0;
    VZ_READ(input.Read(nodeCount));
    int32_t result = ReadNodes(input, nodeCount, m_Nodes);
    m_DirectoryComplete = result == kResultSuccess;
    return result;
}

int32_t ArchiveStorageReader::ReadNodes(BigEndianReader& input, uint32_t count, std::vector<StorageNode>& nodes)
{
    // offset, size, flags and at least a NUL per node.
    if (uint64_t(count) * 21 > input.Remaining())
        return kResultInvalidFormat;
    nodes.clear();
    // The count was checked against the bytes left, at 21 bytes a node, so this reservation is
    // bounded by the input.
    nodes.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        StorageNode node{0, 0, 0, core::string(kMemFile)};
        VZ_READ(input.Read(node.offset));
        VZ_READ(input.Read(node.size));
        VZ_READ(input.Read(node.flags));
        VZ_READ(input.ReadString(node.path));
        nodes.push_back(std::move(node));
    }
    return kResultSuccess;
}

// The signature is followed by the position of the real header, and the directory is located
// relative to that header. Node records come first, then the tables from which the block sizes are
// worked out.
int32_t ArchiveStorageReader::ReadVuzadArchive(BigEndianReader& input, uint64_t baseOffset)
{
    uint64_t headerPosition = 0;
    VZ_READ(input.Read(headerPosition));
    input.SetPosition(headerPosition);
    VZ_READ(input.Read(m_Header.formatVersion));
    if (m_Header.formatVersion != 5)
        return kResultInvalidFormat;
    VZ_READ(input.ReadString(m_Header.playerVersion));
    VZ_READ(input.ReadString(m_Header.engineVersion));
    VZ_READ(input.ReadBytes(m_Hash, sizeof(m_Hash)));
    // Read only to move past the two values.
    uint32_t ignored[2];
    VZ_READ(input.Read(ignored[0]) && input.Read(ignored[1]));
    uint32_t directoryOffset = 0;
    VZ_READ(input.Read(directoryOffset));
    input.SetPosition(headerPosition + directoryOffset);

    uint32_t dataOffset = 0;
    uint32_t nodeCount = 0;
    VZ_READ(input.Read(dataOffset));
    VZ_READ(input.Read(nodeCount));
    int32_t result = ReadNodes(input, nodeCount, m_Nodes);
    if (result != kResultSuccess)
        return result;
    uint32_t blockCount = 0;
    VZ_READ(input.Read(blockCount));
    m_Blocks.clear();
    if (blockCount > 0)
    {
        // 8 bytes of end per block, 16 bytes of offset record per block and one more.
        if (uint64_t(blockCount) * 24 + 24 > input.Remaining())
            return Invalid("the block count exceeds the file");
        // The table holds one more end than there are blocks, and each size is the difference of
        // two neighbours: ends of 0, 100 and 250 give blocks of 100 and 150 bytes.
        uint64_t previousEnd = 0;
        VZ_READ(input.Read(previousEnd));
        m_Blocks.resize(blockCount);
        for (StorageBlock& block : m_Blocks)
        {
            uint64_t end = 0;
            VZ_READ(input.Read(end));
            if (uint32_t(end) < uint32_t(previousEnd))
                return Invalid("block ends are not ascending");
            block.uncompressedSize = uint32_t(end) - uint32_t(previousEnd);
            previousEnd = end;
        }
        uint64_t previousOffset = 0;
        uint32_t previousType = 0;
        uint32_t previousStreamed = 0;
        // Runs once more than there are blocks. The stored size of block i - 1 needs the offset of
        // record i, while its type and streamed mark come from record i - 1. Offsets of 0, 60 and
        // 130 give stored sizes of 60 and 70; the last record only closes the last block.
        for (uint32_t i = 0; i <= blockCount; ++i)
        {
            uint64_t offset = 0;
            uint32_t type = 0;
            uint32_t streamed = 0;
            VZ_READ(input.Read(offset) && input.Read(type) && input.Read(streamed));
            if (i > 0)
            {
                if (uint32_t(offset) < uint32_t(previousOffset))
                    return Invalid("block offsets are not ascending");
                StorageBlock& block = m_Blocks[i - 1];
                block.compressedSize = uint32_t(offset) - uint32_t(previousOffset);
                block.flags = uint16_t((previousType & kStorageBlockCompressionTypeMask) | ((previousStreamed & 1) != 0 ? kStorageBlockStreamed : 0));
            }
            previousOffset = offset;
            previousType = type;
            previousStreamed = streamed;
        }
    }
    m_DirectoryComplete = true;
    m_DataStart = baseOffset + dataOffset;
    return kResultSuccess;
}

// Reads the header shared by the raw and web variants and treats the whole stream as one streamed
// block. A raw archive has its directory read at once from the file; for a web archive it is left
// to SearchDirectory.
int32_t ArchiveStorageReader::ReadLegacy(BigEndianReader& input, uint64_t baseOffset, bool raw)
{
    VZ_READ(input.Read(m_Header.formatVersion));
    VZ_READ(input.ReadString(m_Header.playerVersion));
    VZ_READ(input.ReadString(m_Header.engineVersion));
    if (m_Header.formatVersion >= 4)
        VZ_READ(input.Skip(16 + 4));
    VZ_READ(input.Skip(4));
    uint32_t headerSize = 0;
    uint32_t firstCount = 0;
    uint32_t entryCount = 0;
    VZ_READ(input.Read(headerSize));
    VZ_READ(input.Read(firstCount));
    VZ_READ(input.Read(entryCount));
    if (firstCount > entryCount)
        return kResultInvalidFormat;
    if (uint64_t(entryCount) * 8 > input.Remaining())
        return Invalid("the entry count exceeds the file");
    // The entries hold running ends, so only the last pair is kept: (100, 300) followed by (250,
    // 800) gives one block with 250 stored and 800 uncompressed bytes.
    uint32_t compressedEnd = 0;
    uint32_t uncompressedEnd = 0;
    for (uint32_t i = 0; i < entryCount; ++i)
        VZ_READ(input.Read(compressedEnd) && input.Read(uncompressedEnd));
    // Stays 0 for versions below 2, which do not store it.
    uint32_t totalSize = 0;
    if (m_Header.formatVersion >= 2)
        VZ_READ(input.Read(totalSize));
    if (m_Header.formatVersion >= 3)
        VZ_READ(input.Skip(4));
    m_Header.size = totalSize;

    m_Blocks.clear();
    if (entryCount > 0)
        m_Blocks.push_back(StorageBlock{
            uncompressedEnd, compressedEnd, uint16_t(uint32_t(raw ? kCompressionNone : kCompressionLzma) | uint32_t(kStorageBlockStreamed))});
    m_DataStart = baseOffset + ((m_Header.flags & kArchiveBlocksInfoAtEnd) != 0 ? 0 : headerSize);

    if (raw)
    {
        // The directory lies in the stored stream, which must lie in the file.
        uint64_t fileSize = input.Position() + input.Remaining();
        // The subtraction is reached only when m_DataStart lies within the file, so it cannot
        // wrap.
        if (m_DataStart > fileSize || compressedEnd > fileSize - m_DataStart)
            return Invalid("the blocks run past the end of the file");
        BigEndianReader directory(m_File, m_DataStart, m_DataStart + compressedEnd);
        int32_t result = ReadLegacyDirectory(directory, compressedEnd, m_Nodes);
        m_DirectoryComplete = result == kResultSuccess;
        return result;
    }
    // Makes ReadRange pass the decoded bytes on to SearchDirectory until the directory has been
    // found or given up.
    m_DirectoryComplete = false;
    if (!m_Blocks.empty() && m_Blocks[0].compressedSize > 8)
    {
        // From here on the block is counted without its 8 length bytes, and ReadRaw leaves them
        // out when it reads, so the decoder gets the 5 property bytes directly followed by the
        // compressed data.
        m_LegacyLzmaHeader = true;
        m_Blocks[0].compressedSize -= 8;
    }
    return kResultSuccess;
}

int32_t ArchiveStorageReader::ReadLegacyDirectory(BigEndianReader& input, uint64_t streamSize, std::vector<StorageNode>& nodes)
{
    // streamSize is the full declared length and not the bytes at hand, so three nodes need a
    // stream of at least 31 bytes. Running out of input gives a read error, which SearchDirectory
    // takes as a reason to wait for more, while an invalid format is final.
    uint32_t count = 0;
    VZ_READ(input.Read(count));
    // A NUL and two sizes per node, within the stream.
    if (uint64_t(count) * 9 + 4 > streamSize)
        return kResultInvalidFormat;
    // No reservation: the count is only bounded by the declared stream, which may still be
    // decompressing; nodes are added as their bytes turn up.
    nodes.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        StorageNode node{0, 0, 0, core::string(kMemFile)};
        uint32_t offset = 0;
        uint32_t size = 0;
        VZ_READ(input.ReadString(node.path));
        VZ_READ(input.Read(offset) && input.Read(size));
        node.offset = offset;
        node.size = size;
        node.flags = LegacyNodeFlags(node.path);
        nodes.push_back(std::move(node));
    }
    return kResultSuccess;
}

// Builds the running sums, one entry longer than the block list: sizes of 100 and 50 give 0, 100
// and 150, where the last entry is the total. Every format passes through here, so the rules that
// reading relies on are enforced in this one place.
int32_t ArchiveStorageReader::FinishLayout(uint64_t fileSize)
{
    size_t count = m_Blocks.size();
    m_UncompressedStart.resize_initialized(count + 1);
    m_CompressedStart.resize_initialized(count + 1);
    for (size_t i = 0; i < count; ++i)
    {
        const StorageBlock& block = m_Blocks[i];
        uint32_t type = block.flags & kStorageBlockCompressionTypeMask;
        bool streamed = (block.flags & kStorageBlockStreamed) != 0;
        if (type == kCompressionNone && block.compressedSize != block.uncompressedSize)
            return Invalid("a stored block has different stored and uncompressed sizes");
        // Such a block is decoded into a single buffer of its full size, hence the limit; streamed
        // blocks are exempt because they can be decoded window by window.
        if (type != kCompressionNone && !streamed && block.uncompressedSize > kMaxWholeBlockSize)
            return Invalid("a block is too large");
        // No decoder expands data further; a block that claims more would only spin the decoder.
        if (type != kCompressionNone && block.uncompressedSize > uint64_t(block.compressedSize) * kMaxCompressionRatio + kStreamWindowSize)
            return Invalid("a block claims more data than its stored bytes can hold");
        m_UncompressedStart[i + 1] = m_UncompressedStart[i] + block.uncompressedSize;
        m_CompressedStart[i + 1] = m_CompressedStart[i] + block.compressedSize;
    }
    // The 8 length bytes cut from a legacy block still lie in the file, so they are added back for
    // the comparison with its size.
    uint64_t storedEnd = m_DataStart + m_CompressedStart[count] + (m_LegacyLzmaHeader ? 8 : 0);
    if (m_DataStart > fileSize || storedEnd > fileSize)
        return Invalid("the blocks run past the end of the file");
    return ValidateNodes(m_Nodes);
}

// Accepts nodes only when each path stays inside the archive, each range lies inside the data and
// no two ranges overlap. It runs from FinishLayout, and again from SearchDirectory for a directory
// found later.
int32_t ArchiveStorageReader::ValidateNodes(const std::vector<StorageNode>& nodes) const
{
    uint64_t dataSize = GetDataSize();
    std::vector<const StorageNode*> ranges;
    ranges.reserve(nodes.size());
    for (const StorageNode& node : nodes)
    {
        if (!IsRelativeAndContained(node.path))
            return Invalid(FormatToString("directory entry '%s' is absolute or leaves the archive", node.path.c_str()).c_str());
        // Written without adding offset and size, which could wrap. With 100 bytes of data, offset
        // 90 and size 20 are refused because 20 is more than the 10 that remain.
        if (node.offset > dataSize || node.size > dataSize - node.offset)
            return Invalid(FormatToString("directory entry '%s' lies outside the data", node.path.c_str()).c_str());
        // Empty nodes cover no bytes, so they may share an offset with another node, as a folder
        // entry can.
        if (node.size > 0)
            ranges.push_back(&node);
    }
    std::sort(ranges.begin(), ranges.end(), [](const StorageNode* a, const StorageNode* b) { return a->offset < b->offset; });
    // Sorted by offset, it is enough to compare neighbours. Ranges that only touch are fine: 0 to
    // 100 may be followed by one that starts at 100.
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i]->offset < ranges[i - 1]->offset + ranges[i - 1]->size)
            return Invalid(FormatToString("directory entries '%s' and '%s' overlap", ranges[i - 1]->path.c_str(), ranges[i]->path.c_str()).c_str());
    return kResultSuccess;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool ArchiveStorageReader::ReadRaw(uint64_t offset, uint64_t size, void* buffer)
{
    // Held for the whole request, so stored reads of one archive take turns, and the file cannot
    // be closed by ReleaseArchiveFile halfway through.
    MutexAutoLock lock(m_FileMutex);
    if (!m_File.IsOpen())
        return false;
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    while (size > 0)
    {
        // The legacy LZMA header keeps its 5 property bytes; the 8 length bytes after them are skipped.
        uint64_t position = offset;
        uint64_t piece = size;
        // Offsets count the stream without the 8 length bytes, so a read across byte 5 is split.
        // For offset 3 and size 10, the first round reads 2 bytes at position 3 and the second
        // reads 8 bytes at position 5 + 8 = 13.
        if (m_LegacyLzmaHeader)
        {
            if (offset < 5)
                piece = std::min<uint64_t>(size, 5 - offset);
            else
                position = offset + 8;
        }
        uint64_t bytesRead = 0;
        // A read of 0 bytes counts as a failure; otherwise the loop would not end on a file that
        // has become shorter.
        if (!m_File.ReadAt(m_DataStart + position, piece, destination, bytesRead) || bytesRead == 0)
            return false;
        destination += bytesRead;
        offset += bytesRead;
        size -= bytesRead;
    }
    return true;
}

// Reads across block borders and stops at the end of the data, so bytesRead may be less than size.
// An offset at or past the end fails. When a block fails, bytesRead stays 0 although the buffer
// may be partly written.
bool ArchiveStorageReader::ReadRange(uint64_t offset, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    size_t count = m_Blocks.size();
    if (count == 0 || offset >= m_UncompressedStart[count])
        return false;
    // Takes the last start that is not above the offset. With starts 0, 100 and 150, offset 120
    // gives block 1 and 20 bytes into it. With an empty block, as in 0, 100, 100 and 200, offset
    // 100 gives block 2, which has the data.
    uint32_t block = uint32_t(std::upper_bound(m_UncompressedStart.begin(), m_UncompressedStart.end(), offset) - m_UncompressedStart.begin() - 1);
    uint64_t offsetInBlock = offset - m_UncompressedStart[block];
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    uint64_t total = 0;
    while (total < size && block < count)
    {
        uint64_t blockSize = m_Blocks[block].uncompressedSize;
        uint64_t part = std::min(size - total, blockSize - offsetInBlock);
        uint64_t got = 0;
        // Only a request that covers the block completely can be decoded in place; for the rest
        // ReadPart keeps the decoded bytes for neighbouring reads.
        bool ok = offsetInBlock == 0 && part == blockSize ? ReadBlock(block, destination + total, got)
                                                          : ReadPart(block, offsetInBlock, part, destination + total, got);
        // A block holds its declared bytes; fewer means corrupt or truncated data.
        if (!ok || got != part)
        {
            VZ_REPORT(kModeError, "Failed to read block %u of archive file %s: the data is corrupt or truncated", block, m_ArchiveEntry.GetPath());
            return false;
        }
        total += got;
        ++block;
        offsetInBlock = 0;
    }
    // Runs on the caller's finished buffer, so looking for the directory costs no extra read.
    // SearchDirectory repeats the test under its mutex.
    if (total > 0 && !m_DirectoryComplete)
        SearchDirectory(offset, buffer, total);
    bytesRead = total;
    return true;
}

// Returns true with bytesRead at 0 when the decoder ran dry before the end of the block (result
// 1); ReadRange then sees the short count and reports the failure.
bool ArchiveStorageReader::ReadBlock(uint32_t block, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    const StorageBlock& info = m_Blocks[block];
    if (BlockType(block) == kCompressionNone)
    {
        if (!ReadRaw(m_CompressedStart[block], info.uncompressedSize, buffer))
            return false;
        bytesRead = info.uncompressedSize;
        return true;
    }
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    if (IsStreamed(block))
    {
        // Decoded straight into the caller's buffer with the decoder of an idle empty cached state,
        // which keeps it for later reads instead of setting up a new one for every read; states that
        // hold windows of other blocks are left alone. The window went to the caller, so the state
        // holds no block afterwards, and the stored bytes read for this one decode are let go.
        ArchiveBlockState* state = TakeIdleState(block, true);
        // The limit is the size of the block, so this one call decodes all of it.
        int32_t result = DecodeChunk(*state, info.uncompressedSize, destination);
        // Taken before DropState, which sets the field back to 0.
        uint32_t produced = state->buffered;
        state->input.free_storage();
        DropState(state);
        if (result == 0)
            bytesRead = produced;
        return result == 0 || result == 1;
    }
    // A whole non-streamed block needs no decoder state: it is decoded in one call, its stored
    // bytes read into the input buffer of the spare state, which is kept for the next such read.
    ArchiveBlockState* state = m_SpareWholeBlockState.exchange(nullptr);
    // The exchange lets one reader have the spare state; another that arrives meanwhile finds null
    // and makes its own. The state is not in m_CachedStates, so it needs no busy or user marks.
    if (state == nullptr)
        state = VZ_NEW(ArchiveBlockState, kMemFile)();
    BeginBlock(*state, block);
    int32_t result = DecodeWholeBlock(*state, destination);
    // One large block should not pin its input buffer for as long as the archive is mounted.
    if (state->input.capacity() > kMaxKeptInputSize)
        state->input.free_storage();
    ArchiveBlockState* none = nullptr;
    // Puts the state back only if the place is still empty; if another reader has returned one
    // first, this one is deleted.
    if (!m_SpareWholeBlockState.compare_exchange_strong(none, state))
        VZ_DELETE(state, kMemFile);
    if (result == 0)
        bytesRead = info.uncompressedSize;
    return result == 0 || result == 1;
}

// Serves part of a block from a cached window and moves a streamed window forward until it covers
// the request. If windows held 100 bytes, a request for 150 to 180 on a window at 0 to 100 would
// first decode 100 to 200 and then copy.
bool ArchiveStorageReader::ReadPart(uint32_t block, uint64_t offsetInBlock, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    if (BlockType(block) == kCompressionNone)
    {
        if (!ReadRaw(m_CompressedStart[block] + offsetInBlock, size, buffer))
            return false;
        bytesRead = size;
        return true;
    }
    ArchiveBlockState* state = FindCachedState(block, offsetInBlock);
    if (state == nullptr)
        state = AcquireState(block);
    if (state == nullptr)
        return false;
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    uint64_t copied = 0;
    int32_t result = 0;
    while (copied < size)
    {
        uint64_t position = offsetInBlock + copied;
        uint64_t windowEnd = uint64_t(state->windowStart) + state->buffered;
        if (position >= state->windowStart && position < windowEnd)
        {
            uint64_t n = std::min(size - copied, windowEnd - position);
            memcpy(destination + copied, state->output.data() + (position - state->windowStart), size_t(n));
            copied += n;
            continue;
        }
        // A decoder only runs forward, so bytes before the window cannot be had from this state,
        // and a block that is not streamed has nothing beyond its single window.
        if (position < state->windowStart || !IsStreamed(block))
            break;
        result = DecodeChunk(*state, kStreamWindowSize, nullptr);
        if (result != 0)
            break;
    }
    // Reached however the loop ends, so the marks taken with the state are given back in each
    // case. Result 1 still returns true with the bytes copied so far, and the caller notices the
    // shortfall.
    ReleaseState(state);
    bytesRead = copied;
    return result >= 0;
}

// ---------------------------------------------------------------------------------------------
// Block states

ArchiveBlockState* ArchiveStorageReader::FindCachedState(uint32_t block, uint64_t offsetInBlock)
{
    // Finds a state that can serve the position, with a user counted for the caller, or returns
    // null so that the caller acquires one. A block that is not streamed is shared between
    // readers, while a streamed one is claimed by a single reader.
    m_CacheMutex.Lock();
    for (size_t i = 0; i < m_CachedStates.size(); ++i)
    {
        ArchiveBlockState* state = m_CachedStates[i];
        if (state->blockIndex != block)
            continue;
        if (!IsStreamed(block))
        {
            // Shared by users; wait until the decoder is done with it.
            state->users.fetch_add(1);
            // The mutex has to be free during the wait: a thread whose decoding failed needs it in
            // DropState before it clears busy. The user counted just above keeps TakeIdleState
            // from reusing the state meanwhile.
            m_CacheMutex.Unlock();
            while (state->busy.load() != 0)
                Thread::Sleep(0.01);
            m_CacheMutex.Lock();
            // Looked at again because a failed decode empties the state, so the block waited for
            // may not be there.
            if (state->blockIndex == block)
            {
                state->lastUse = ++m_UseCounter;
                m_CacheMutex.Unlock();
                return state;
            }
            state->users.fetch_sub(1);
            m_CacheMutex.Unlock();
            return nullptr;
        }
        // Another reader is moving this window. The search goes on, since a second state may hold
        // the same block at a different position.
        if (!state->TryMarkBusy())
            continue;
        // The end of the window is included, because the next chunk starts exactly there; this
        // lets consecutive reads go on with one decoder. For a window from 100 to 200, position
        // 200 is accepted, while 99 and 201 are not.
        if (offsetInBlock >= state->windowStart && offsetInBlock <= uint64_t(state->windowStart) + state->buffered)
        {
            state->users.fetch_add(1);
            state->lastUse = ++m_UseCounter;
            m_CacheMutex.Unlock();
            return state;
        }
        state->busy.store(0);
    }
    m_CacheMutex.Unlock();
    return nullptr;
}

// Claims the least recently used state without users, or adds a new one when none qualifies, so
// the list grows with the number of states in use at once. With emptyOnly, states that still hold
// a block are passed over. The state comes back busy, with one user.
ArchiveBlockState* ArchiveStorageReader::TakeIdleState(uint32_t block, bool emptyOnly)
{
    MutexAutoLock lock(m_CacheMutex);
    ArchiveBlockState* state = nullptr;
    for (ArchiveBlockState* candidate : m_CachedStates)
    {
        if (!candidate->TryMarkBusy())
            continue;
        bool usable = candidate->users.load() == 0 && (!emptyOnly || candidate->blockIndex == ArchiveBlockState::kNoBlock);
        if (usable && (state == nullptr || candidate->lastUse < state->lastUse))
        {
            // The best candidate so far stays marked busy during the search, so it is let go when
            // an older one replaces it.
            if (state != nullptr)
                state->busy.store(0);
            state = candidate;
        }
        else
            candidate->busy.store(0);
    }
    if (state == nullptr)
    {
        state = VZ_NEW(ArchiveBlockState, kMemFile)();
        state->busy.store(1);
        m_CachedStates.push_back(state);
    }
    // Done under the mutex because FindCachedState compares blockIndex under it.
    BeginBlock(*state, block);
    state->users.store(1);
    return state;
}

// The block is cleared before busy falls, so a reader waiting in FindCachedState finds no block
// rather than one that was not decoded. The user count is lowered by one and not set to 0, since
// such waiting readers are counted too.
void ArchiveStorageReader::DropState(ArchiveBlockState* state)
{
    MutexAutoLock lock(m_CacheMutex);
    BeginBlock(*state, ArchiveBlockState::kNoBlock);
    state->users.fetch_sub(1);
    state->busy.store(0);
}

ArchiveBlockState* ArchiveStorageReader::AcquireState(uint32_t block)
{
    ArchiveBlockState* state = TakeIdleState(block, false);
    bool streamed = IsStreamed(block);
    int32_t result = streamed ? DecodeChunk(*state, kStreamWindowSize, nullptr) : DecodeWholeBlock(*state, nullptr);
    // A streamed state that ran dry is kept, as its first window may hold part of what was asked
    // for.
    if (result < 0 || (!streamed && result == 1))
    {
        DropState(state);
        return nullptr;
    }
    // The output is complete and does not change any more, so other readers may share it. A
    // streamed state stays busy for its reader until ReleaseState.
    if (!streamed)
        state->busy.store(0);
    return state;
}

void ArchiveStorageReader::ReleaseState(ArchiveBlockState* state)
{
    // Worked out before the user count falls: after that, another thread may take the state for a
    // different block.
    bool streamed = state->blockIndex != ArchiveBlockState::kNoBlock && IsStreamed(state->blockIndex);
    state->users.fetch_sub(1);
    if (streamed)
        state->busy.store(0);
}

// Points a state at a block and resets its window and input. A decoder is kept only if the next
// block is streamed with the same type, or if the state is merely being emptied.
void ArchiveStorageReader::BeginBlock(ArchiveBlockState& state, uint32_t block)
{
    // An emptied state keeps its decoder: the next streamed block of the type resets and reuses it.
    const bool noBlock = block == ArchiveBlockState::kNoBlock;
    bool newStreamed = !noBlock && IsStreamed(block);
    uint32_t newType = !noBlock ? BlockType(block) : 0;
    if (state.decoderState != nullptr && !noBlock && (!newStreamed || newType != state.decoderType))
    {
        if (IDecompressor* decompressor = GetDecompressor(state.decoderType))
            decompressor->ReleaseStreamState(state.decoderState);
        state.decoderState = nullptr;
    }
    state.blockIndex = block;
    state.windowStart = 0;
    state.buffered = 0;
    if (newStreamed && newType != kCompressionNone)
    {
        if (IDecompressor* decompressor = GetDecompressor(newType))
        {
            decompressor->CreateStreamState(state.decoderState, m_Blocks[block].uncompressedSize);
            state.decoderType = newType;
        }
    }
    // With both the input and inputConsumed at 0, the next DecodeChunk is bound to read from the
    // start of the block, so no stored bytes of the previous one reach the decoder.
    state.input.clear();
    state.inputConsumed = 0;
    state.inputRead = 0;
    state.lastUse = ++m_UseCounter;
}

// Decodes a complete block into destination, or into the state's own output when that is null.
// Returns 0 on success, -1 when the data cannot be decoded and -2 when it cannot be read.
int32_t ArchiveStorageReader::DecodeWholeBlock(ArchiveBlockState& state, uint8_t* destination)
{
    const StorageBlock& info = m_Blocks[state.blockIndex];
    uint32_t type = BlockType(state.blockIndex);
    IDecompressor* decompressor = GetDecompressor(type);
    if (type != kCompressionNone && decompressor == nullptr)
        return -1;
    if (destination == nullptr)
    {
        state.output.resize_uninitialized(info.uncompressedSize);
        destination = state.output.data();
    }
    state.windowStart = 0;
    // Equal sizes mean that the bytes are stored as they are, even if the block names a
    // compression type: 1000 bytes stored for a block of 1000 are copied without decoding.
    if (type == kCompressionNone || info.compressedSize == info.uncompressedSize)
    {
        if (!ReadRaw(m_CompressedStart[state.blockIndex], info.uncompressedSize, destination))
            return -2;
    }
    else
    {
        state.input.resize_uninitialized(info.compressedSize);
        if (!ReadRaw(m_CompressedStart[state.blockIndex], info.compressedSize, state.input.data()))
            return -2;
        size_t sourceSize = info.compressedSize;
        size_t producedSize = info.uncompressedSize;
        if (!decompressor->Decompress(state.input.data(), sourceSize, destination, producedSize) || producedSize != info.uncompressedSize)
            return -1;
        state.input.clear();
    }
    // Set last, so a failed decode leaves the window empty.
    state.buffered = info.uncompressedSize;
    return 0;
}

// Moves the window past what it held and decodes up to limit further bytes, into destination or
// the state's own output. Returns 0 when the window is full, 1 when the input ended or the decoder
// stopped making progress, and a negative value on failure.
int32_t ArchiveStorageReader::DecodeChunk(ArchiveBlockState& state, uint32_t limit, uint8_t* destination)
{
    const StorageBlock& info = m_Blocks[state.blockIndex];
    uint32_t type = BlockType(state.blockIndex);
    IDecompressor* decompressor = GetDecompressor(type);
    if (type == kCompressionNone || decompressor == nullptr || state.decoderState == nullptr)
        return -1;
    state.windowStart += state.buffered;
    state.buffered = 0;
    // The last window is cut at the end of the block: with a limit of 100, a block of 250 bytes is
    // decoded as 100, 100 and 50.
    uint32_t wanted = std::min(limit, info.uncompressedSize - state.windowStart);
    if (wanted == 0)
        return 0;
    if (destination == nullptr)
    {
        state.output.resize_uninitialized(wanted);
        destination = state.output.data();
    }
    bool windowReachesEnd = state.windowStart + wanted == info.uncompressedSize;
    int32_t result = 0;
    uint32_t produced = 0;
    while (produced < wanted)
    {
        // New stored bytes are read only once the decoder has taken all the earlier ones, since
        // resizing the input replaces them.
        if (state.inputConsumed == state.input.size())
        {
            uint32_t toRead = std::min(limit, info.compressedSize - state.inputRead);
            state.input.resize_uninitialized(toRead);
            state.inputConsumed = 0;
            if (toRead > 0)
            {
                if (!ReadRaw(m_CompressedStart[state.blockIndex] + state.inputRead, toRead, state.input.data()))
                    return -2;
                state.inputRead += toRead;
            }
        }
        size_t unconsumed = state.input.size() - state.inputConsumed;
        // The decoder is told to finish only when all stored bytes are read and this window ends
        // the block. It is then called even without input, so that output it still holds can come
        // out.
        bool finish = state.inputRead == info.compressedSize && windowReachesEnd;
        if (unconsumed == 0 && !finish)
        {
            result = 1;
            break;
        }
        size_t sourceSize = unconsumed;
        size_t destinationSize = wanted - produced;
        if (!decompressor->DecompressStream(
                state.decoderState, state.input.data() + state.inputConsumed, sourceSize, destination + produced, destinationSize, finish))
            return -1;
        // Both sizes now hold what was consumed and produced; when both are 0, another round would
        // change nothing and the loop would not end.
        if (sourceSize == 0 && destinationSize == 0)
        {
            result = 1;
            break;
        }
        state.inputConsumed += uint32_t(sourceSize);
        produced += uint32_t(destinationSize);
    }
    // The bytes really produced, not those wanted, so the next window starts at the first missing
    // byte.
    state.buffered = produced;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Directory inside the data (legacy "VuzadWeb")

void ArchiveStorageReader::SearchDirectory(uint64_t offset, const void* bytes, uint64_t size)
{
    // Collects the decoded start of the stream from ordinary reads and tries to parse the
    // directory each time it grows. The flags are tested under the mutex, as another reader may
    // have settled the matter since ReadRange looked.
    MutexAutoLock lock(m_DirectoryMutex);
    if (m_DirectoryComplete || m_DirectoryUnreadable)
        return;
    if (m_DirectorySearch == nullptr)
        m_DirectorySearch = VZ_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, MultiBlocksMemoryFileData::kDefaultBlockSize);
    // Only bytes that continue the collected start of the stream are useful.
    uint64_t collected = m_DirectorySearch->GetSize();
    // With 1000 bytes collected, a read from 2000 would leave a gap and one from 0 to 800 brings
    // nothing new. One from 900 to 1400 skips 100 bytes and adds 400.
    if (offset > collected || offset + size <= collected)
        return;
    uint64_t skip = collected - offset;
    m_DirectorySearch->WriteData(collected, size - skip, static_cast<const uint8_t*>(bytes) + skip);

    // m_DirectorySearch is still needed after the accessor has closed, so the file gets a
    // reference of its own.
    m_DirectorySearch->AddRef();
    MemoryFile* file = VZ_NEW(MemoryFile, kMemTempAlloc)(kMemTempAlloc, m_DirectorySearch, kFileRead);
    FileEntryData entry = CreateFileEntryForIFile(kMemTempAlloc, file, true);
    FileAccessor accessor;
    std::vector<StorageNode> nodes;
    int32_t result = kResultReadError;
    if (accessor.Open(entry, kFileRead))
    {
        // Parsing starts again at the first byte on each attempt. A path cut off by the end of the
        // collected bytes is accepted by ReadString, but the sizes after it then fail to read, so
        // the result is a read error and the search goes on.
        BigEndianReader input(accessor, 0, m_DirectorySearch->GetSize());
        result = ReadLegacyDirectory(input, GetDataSize(), nodes);
    }
    accessor.Close();
    // The header checks ran while the node list was still empty, so the nodes get their validation
    // here.
    if (result == kResultSuccess)
        result = ValidateNodes(nodes);
    if (result == kResultSuccess)
    {
        // The nodes are in place before the flag says that they are.
        m_Nodes = std::move(nodes);
        m_DirectoryComplete = true;
    }
    else if (result == kResultInvalidFormat || m_DirectorySearch->GetSize() > kMaxDirectorySearchBytes)
        m_DirectoryUnreadable = true;
    // Once the outcome is settled the collected bytes are of no more use; until then they are kept
    // for the next read to extend.
    if (m_DirectoryComplete || m_DirectoryUnreadable)
    {
        m_DirectorySearch->Release();
        m_DirectorySearch = nullptr;
    }
}
