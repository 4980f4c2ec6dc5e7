/*
 * Keeps a group of event lines in memory and stores it as a folder of small files, so that
 * undelivered events outlast the process. AddLine and the header setters fill the container; Save
 * picks its name on the first call and writes the files, and Load rebuilds a container from such a
 * folder. "e" holds all records as text, "s" and "g" the headers, "c" the line count, "p" the
 * dispatch position and "d" marks delivery. The number in the folder's name gives the order of
 * creation, on which List relies. The caller sets the folder before Save or Load.
 */
#include "Modules/VuzadAnalytics/Dispatcher/EventContainer.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#define XXH_INLINE_ALL
#include <xxhash.h>
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsClock.h"
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsFiles.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
// Process-wide, wrapping at 65536.
std::atomic<uint16_t> s_ContainerCounter{0};

core::string Decimal(uint64_t value)
{
    char text[24];
    snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(value));
    return core::string(text);
}
}

// The folder is kept, so the object can be filled again for the same archive. Number 0 means "none
// yet" and makes the next AddLine draw a new one.
void EventContainer::Reset()
{
    m_Name.clear();
    m_GroupHeader.clear();
    m_SessionHeader.clear();
    m_Lines = EventLinesBlock();
    m_Number = 0;
    m_Seconds = 0;
    m_Counter = 0;
    m_InUse = m_LinesUnsaved = m_HeadersUnsaved = m_Held = false;
    m_DispatchPosition = 0;
}

// The header is held twice: m_SessionHeader goes into the file "s" and the name's key, the copy in
// m_Lines into the "(s)|" record of "e". Set both together, or the two files disagree.
void EventContainer::SetHeaders(const core::string& sessionHeader)
{
    m_SessionHeader = sessionHeader;
    m_Lines.sessionHeader = sessionHeader;
    m_HeadersUnsaved = true;
}

void EventContainer::SetGroupHeader(const core::string& groupHeader)
{
    m_GroupHeader = groupHeader;
    m_Lines.groupHeader = groupHeader;
    m_HeadersUnsaved = true;
}

// The counter stays below 65536 and so fits the five digits the factor leaves free: second
// 1700000123 and counter 42 give 170000012300042. Load splits the number with the same 100000. The
// cast comes first because the product does not fit 32 bits.
void EventContainer::AssignNumber()
{
    m_Seconds = AnalyticsNowSeconds();
    m_Counter = s_ContainerCounter.fetch_add(1, std::memory_order_relaxed);
    m_Number = static_cast<uint64_t>(m_Seconds) * 100000 + m_Counter;
}

// lines and flags are parallel arrays and must grow together. The number is drawn at the first
// line, so it tells when the container began, not when it was saved.
void EventContainer::AddLine(const core::string& line, uint32_t flags)
{
    m_Lines.lines.push_back(line);
    m_Lines.flags.push_back(flags);
    if ((flags & kEventLineCloses) != 0)
        ++m_Lines.closingLines;
    if (m_Number == 0)
        AssignNumber();
    m_LinesUnsaved = true;
}

// The result has the form "170000012300042.0000abcd". The key depends only on the session header
// and the seed, so containers with equal headers share it.
void EventContainer::AssignName()
{
    if (m_Number == 0)
        AssignNumber();
    const core::string& header = !m_SessionHeader.empty() ? m_SessionHeader : m_Lines.sessionHeader;
    const uint32_t key = XXH32(header.c_str(), header.size(), kContainerKeySeed);
    char name[48];
    snprintf(name, sizeof(name), "%llu.%08x", static_cast<unsigned long long>(m_Number), key);
    m_Name = name;
}

core::string EventContainer::FilePath(const char* file) const
{
    return analytics_files::Join(analytics_files::Join(m_Folder, m_Name.c_str()), file);
}

// One record per "\n", so a line must not contain a line break itself. Flags 0 get no prefix;
// flags 2 turn "{"b":2}" into "(2){"b":2}", which ParseRecord takes apart again.
core::string EventContainer::EText() const
{
    core::string text;
    if (!m_Lines.sessionHeader.empty())
        text += "(s)|" + m_Lines.sessionHeader + "\n";
    if (!m_Lines.groupHeader.empty())
        text += "(g)|" + m_Lines.groupHeader + "\n";
    for (size_t i = 0; i < m_Lines.lines.size(); ++i)
    {
        if (m_Lines.flags[i] != 0)
        {
            char prefix[16];
            snprintf(prefix, sizeof(prefix), "(%u)", m_Lines.flags[i]);
            text += prefix;
        }
        text += m_Lines.lines[i];
        text += '\n';
    }
    return text;
}

bool EventContainer::Save()
{
    // The name is chosen once. Later saves rewrite the same folder even if the header, and with it
    // the key, has changed.
    if (m_Name.empty())
        AssignName();
    if (!analytics_files::CreateFolder(analytics_files::Join(m_Folder, m_Name.c_str()), false))
        return false;
    bool headers = true;
    if (m_HeadersUnsaved)
    {
        headers = analytics_files::WriteWhole(FilePath("s"), m_SessionHeader);
        if (!m_GroupHeader.empty())
            analytics_files::WriteWhole(FilePath("g"), m_GroupHeader);
    }
    // Position 0 is not written, because Load takes a missing "p" as 0.
    if (m_DispatchPosition != 0)
        SavePosition();
    analytics_files::WriteWhole(FilePath("c"), Decimal(m_Lines.lines.size()));
    const bool lines = !m_Lines.lines.empty() && analytics_files::WriteWhole(FilePath("e"), EText());
    if (!headers && !lines)
        return false;
    m_HeadersUnsaved = m_LinesUnsaved = false;
    return true;
}

// Rewrites only "p", so progress can be stored without writing the lines again. The container
// needs its name first, from Save or Load.
bool EventContainer::SavePosition()
{
    return analytics_files::WriteWhole(FilePath("p"), Decimal(m_DispatchPosition));
}

void EventContainer::ParseRecord(EventLinesBlock& block, const char* record, size_t length)
{
    if (length == 0)
        return;
    if (length >= 4 && memcmp(record, "(s)|", 4) == 0)
    {
        block.sessionHeader.assign(record + 4, length - 4);
        return;
    }
    if (length >= 4 && memcmp(record, "(g)|", 4) == 0)
    {
        block.groupHeader.assign(record + 4, length - 4);
        return;
    }
    const char* close = record[0] == '(' ? static_cast<const char*>(memchr(record, ')', length)) : nullptr;
    if (close != nullptr)
    {
        unsigned flags = 0;
        const core::string inside(record + 1, static_cast<size_t>(close - record - 1));
        char* end = nullptr;
        flags = static_cast<unsigned>(strtoul(inside.c_str(), &end, 10));
        // The first character must be a digit because strtoul would also accept blanks or a sign;
        // "(-1)" therefore stays part of the line.
        const bool isNumber = !inside.empty() && end != inside.c_str() && (inside[0] >= '0' && inside[0] <= '9');
        if (isNumber)
        {
            block.lines.emplace_back(close + 1, static_cast<size_t>(record + length - close - 1));
            block.flags.push_back(flags);
            if ((flags & kEventLineCloses) != 0)
                ++block.closingLines;
            return;
        }
    }
    block.lines.emplace_back(record, length);
    block.flags.push_back(0);
}

// Succeeds if either "e" or "s" could be read. Parsed lines are added to those already held, so
// start with a new or Reset container.
bool EventContainer::Load(const core::string& name, char* buffer, size_t bufferSize)
{
    m_Number = NumberOfName(name);
    m_Seconds = static_cast<uint32_t>(m_Number / 100000);
    m_Counter = static_cast<uint16_t>(m_Number % 100000);
    // FilePath builds on m_Name, so it has to be set before the first file is opened.
    m_Name = name;

    bool linesRead = false;
    FileAccessor file;
    if (bufferSize > 0 && file.OpenPath(FilePath("e").c_str(), kFileRead))
    {
        const uint64_t size = file.GetFileSize();
        uint64_t total = 0;
        core::string carried;
        bool ok = true;
        while (total < size)
        {
            uint64_t read = 0;
            // A read that returns nothing ends the loop, which would otherwise never reach size.
            // Records parsed up to then are kept.
            if (!file.Read(std::min<uint64_t>(bufferSize, size - total), buffer, read) || read == 0)
            {
                ok = false;
                break;
            }
            total += read;
            size_t start = 0;
            for (size_t i = 0; i < read; ++i)
            {
                if (buffer[i] != '\n')
                    continue;
                // With a 5-byte buffer, "{"a":1}" arrives as "{"a":" and "1}"; the first part
                // waits in carried and is joined here before parsing.
                if (!carried.empty())
                {
                    carried.append(buffer + start, i - start);
                    ParseRecord(m_Lines, carried.c_str(), carried.size());
                    carried.clear();
                }
                else
                    ParseRecord(m_Lines, buffer + start, i - start);
                start = i + 1;
            }
            // A record that spans chunks waits for its end; one without "\n" at the end is lost.
            carried.append(buffer + start, static_cast<size_t>(read) - start);
        }
        file.Close();
        linesRead = ok;
    }
    const bool headerRead = analytics_files::ReadWhole(FilePath("s"), m_SessionHeader);
    analytics_files::ReadWhole(FilePath("g"), m_GroupHeader);
    core::string position;
    m_DispatchPosition = analytics_files::ReadWhole(FilePath("p"), position) ? strtoull(position.c_str(), nullptr, 10) : 0;
    if (!headerRead && !linesRead)
        return false;
    m_HeadersUnsaved = m_LinesUnsaved = false;
    return true;
}

// Reads the part before the last dot, or the whole name if there is none. A name without a leading
// digit gives 0.
uint64_t EventContainer::NumberOfName(const core::string& name)
{
    const size_t dot = name.rfind('.');
    const core::string number = dot == core::string::npos ? name : name.substr(0, dot);
    if (number.empty() || number[0] < '0' || number[0] > '9')
        return 0;
    return strtoull(number.c_str(), nullptr, 10);
}

// Reads the hex digits after the last dot: "0000abcd" gives 0xabcd. Without a dot the key is 0.
uint32_t EventContainer::KeyOfName(const core::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == core::string::npos ? 0 : static_cast<uint32_t>(strtoul(name.c_str() + dot + 1, nullptr, 16));
}

// Sorts by number, not by text, so the oldest container comes first whatever the digit count. Of
// several names with one number only the first listed stays; names without a number all count as
// 0, so at most one of them is returned.
std::vector<core::string> EventContainer::List(const core::string& archiveFolder)
{
    std::vector<core::string> names = analytics_files::ListNames(archiveFolder);
    std::stable_sort(names.begin(), names.end(), [](const core::string& a, const core::string& b) { return NumberOfName(a) < NumberOfName(b); });
    names.erase(
        std::unique(names.begin(), names.end(), [](const core::string& a, const core::string& b) { return NumberOfName(a) == NumberOfName(b); }),
        names.end());
    return names;
}

// The marker is an empty file; MarkerExists tests only that it is there, never its content.
bool EventContainer::MarkDelivered(const core::string& archiveFolder, const core::string& name)
{
    return analytics_files::WriteWhole(analytics_files::Join(analytics_files::Join(archiveFolder, name.c_str()), "d"), "", 0);
}

bool EventContainer::Delete(const core::string& archiveFolder, const core::string& name)
{
    return analytics_files::Delete(analytics_files::Join(archiveFolder, name.c_str()));
}

bool EventContainer::MarkerExists(const core::string& archiveFolder, const core::string& name)
{
    return analytics_files::Exists(analytics_files::Join(analytics_files::Join(archiveFolder, name.c_str()), "d"));
}
