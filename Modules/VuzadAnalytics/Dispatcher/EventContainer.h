#pragma once
// A group of event lines that share one session header, kept as a folder of the archive:
// "<seconds x 100000 + counter>.<xxh32 of the session header, %08x>" holding the files "s"
// (session header), "g" (group header), "e" (the lines), "c" (line count), "p" (lines already
// sent) and the empty marker "d" (delivered or dropped). The event queue fills containers and
// saves them; the dispatcher loads them back, possibly in a later run, and deletes them.
#include <cstdint>
#include <vector>
#include "Runtime/Core/Containers/String.h"

// Line flags: bit 0 closes the container after the line, bit 1 saves it at once, bit 2 lets
// the event be queued while the queue is not running.
enum EventLineFlags : uint32_t
{
    kEventLineCloses = 1u << 0,
    kEventLineSaveNow = 1u << 1,
    kEventLineAlwaysQueue = 1u << 2,
};

// The seed of container session keys.
constexpr uint32_t kContainerKeySeed = 0x8F37154Bu;

struct EventLinesBlock
{
    core::string sessionHeader;
    core::string groupHeader;
    std::vector<core::string> lines;
    std::vector<uint32_t> flags;
    uint32_t closingLines = 0;
};

class EventContainer
{
public:
    // Empties the container and frees it; its folder and owner stay.
    void Reset();
    void SetHeaders(const core::string& sessionHeader);
    void SetGroupHeader(const core::string& groupHeader);
    void AddLine(const core::string& line, uint32_t flags);
    bool Save();
    // Reads the named container of the folder, "e" in chunks of at most bufferSize bytes.
    bool Load(const core::string& name, char* buffer, size_t bufferSize);
    bool SavePosition();

    // The archive's container names, sorted by number, one of each number.
    static std::vector<core::string> List(const core::string& archiveFolder);
    static bool MarkDelivered(const core::string& archiveFolder, const core::string& name);
    static bool Delete(const core::string& archiveFolder, const core::string& name);
    static bool MarkerExists(const core::string& archiveFolder, const core::string& name);
    // The number before the name's last '.' (0 when there is none), and the key after it.
    static uint64_t NumberOfName(const core::string& name);
    static uint32_t KeyOfName(const core::string& name);
    // Adds one "e" record to the block: "(s)|…", "(g)|…", "(flags)line" or a line.
    static void ParseRecord(EventLinesBlock& block, const char* record, size_t length);

    core::string& Folder() { return m_Folder; }
    const core::string& Name() const { return m_Name; }
    void* Owner() const { return m_Owner; }
    void SetOwner(void* owner) { m_Owner = owner; }
    const core::string& GroupHeader() const { return m_GroupHeader; }
    const core::string& SessionHeader() const { return m_SessionHeader; }
    const EventLinesBlock& Lines() const { return m_Lines; }
    size_t LineCount() const { return m_Lines.lines.size(); }
    bool InUse() const { return m_InUse; }
    void SetInUse(bool inUse) { m_InUse = inUse; }
    bool LinesUnsaved() const { return m_LinesUnsaved; }
    bool HeldByDispatcher() const { return m_Held; }
    void SetHeldByDispatcher(bool held) { m_Held = held; }
    uint64_t Number() const { return m_Number; }
    uint32_t Seconds() const { return m_Seconds; }
    uint64_t DispatchPosition() const { return m_DispatchPosition; }
    void SetDispatchPosition(uint64_t position) { m_DispatchPosition = position; }

private:
    void AssignNumber();
    void AssignName();
    core::string FilePath(const char* file) const;
    core::string EText() const;

    core::string m_Folder;
    core::string m_Name;
    void* m_Owner = nullptr;
    core::string m_GroupHeader;
    core::string m_SessionHeader;
    EventLinesBlock m_Lines;
    bool m_InUse = false;
    bool m_LinesUnsaved = false;
    bool m_HeadersUnsaved = false;
    bool m_Held = false;
    uint64_t m_Number = 0;
    uint32_t m_Seconds = 0;
    uint16_t m_Counter = 0;
    uint64_t m_DispatchPosition = 0;
};
