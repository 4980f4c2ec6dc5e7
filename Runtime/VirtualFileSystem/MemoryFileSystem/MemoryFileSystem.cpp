/*
 * Keeps a whole file tree in one ordered map from lower-case relative path to node; a node without
 * data is a directory. Paths are reduced to keys first, and opening a node gives a MemoryFile its
 * own reference to the data, so reads and writes go past the map. The node's state records readers
 * or a writer, and Close resets it once only the node holds the data. Copies share data until one
 * side is opened for writing. The node helpers take no lock, so their callers hold m_Mutex.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include <cstring>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MultiBlocksMemoryFileData.h"

MemoryFileSystem::MemoryFileSystem(const char* root)
    : m_Root(root, kMemFile)
{
    // The slash goes because MakeAbsolute and Enumerate put their own separator after the root.
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.erase(m_Root.size() - 1);
    // The root directory is the node with the empty key. Delete and Move refuse that key, so it
    // stays for the life of the file system.
    m_Nodes[core::string(kMemFile)] = VZ_NEW(Node, kMemFile)();
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& item : m_Nodes)
    {
        // Drops only the node's reference; a file that is still open keeps the bytes alive through
        // its own.
        if (item.second->data != nullptr)
            item.second->data->Release();
        VZ_DELETE(item.second, kMemFile);
    }
}

// ---------------------------------------------------------------------------------------------
// Keys and nodes

core::string MemoryFileSystem::RelativePath(const char* path) const
{
    // The root is looked for anywhere in the path and everything up to its end is dropped. With
    // root "mem:", "mem:/Data/A/" becomes "Data/A"; a path without the root is taken as relative
    // already.
    const char* start = m_Root.empty() ? nullptr : strstr(path, m_Root.c_str());
    const char* rest = start != nullptr ? start + m_Root.size() : path;
    while (*rest == '/')
        ++rest;
    core::string result(rest, kMemFile);
    if (!result.empty() && result.back() == '/')
        result.erase(result.size() - 1);
    return result;
}

// Lower-cases ASCII letters only, which makes lookups ignore case. The key keeps the length of the
// relative path, and Move relies on that when it cuts the same prefix length from keys and
// spellings.
core::string MemoryFileSystem::GetKey(const char* path) const
{
    core::string key = RelativePath(path);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return key;
}

MemoryFileSystem::Node* MemoryFileSystem::FindNode(const char* path)
{
    NodeMap::iterator it = m_Nodes.find(GetKey(path));
    return it != m_Nodes.end() ? it->second : nullptr;
}

// The directory argument matters only for a new node. An existing one is returned whatever its
// kind, so callers that need a file must check data. Parent nodes are neither required nor made.
MemoryFileSystem::Node* MemoryFileSystem::GetOrCreateNode(const char* path, bool directory)
{
    core::string key = GetKey(path);
    NodeMap::iterator it = m_Nodes.find(key);
    if (it != m_Nodes.end())
        return it->second;
    Node* node = VZ_NEW(Node, kMemFile)();
    if (!directory)
        node->data = VZ_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, MultiBlocksMemoryFileData::kDefaultBlockSize);
    core::string spelling = RelativePath(path);
    // The name is stored only when it differs from the key, so an empty name means that the key is
    // also the spelling to show.
    if (!(spelling == key))
        node->name = spelling;
    m_Nodes[key] = node;
    return node;
}

bool MemoryFileSystem::IsInside(const core::string& key, const core::string& directoryKey)
{
    if (directoryKey.empty())
        return !key.empty();
    // The slash check keeps siblings out: "data/x" is inside "data", but "database" is not, though
    // it starts with the same letters.
    return key.size() > directoryKey.size() && memcmp(key.c_str(), directoryKey.c_str(), directoryKey.size()) == 0 && key[directoryKey.size()] == '/';
}

MemoryFileSystem::NodeMap::iterator MemoryFileSystem::FirstInside(const core::string& key)
{
    // Keys inside a directory share the prefix "key/", so they are contiguous in byte order.
    if (key.empty())
        return m_Nodes.upper_bound(key);
    // Starting right after the directory's own key would not do: "a-b" and "a.txt" sort between
    // "a" and "a/b", as '-' and '.' come before '/'. The result may also be a key past the
    // directory, so callers test it with IsInside.
    return m_Nodes.lower_bound(key + "/");
}

void MemoryFileSystem::DeleteNode(NodeMap::iterator it)
{
    if (it->second->data != nullptr)
        it->second->data->Release();
    VZ_DELETE(it->second, kMemFile);
    m_Nodes.erase(it);
}

uint32_t MemoryFileSystem::GetNodeState(const char* path)
{
    MutexAutoLock lock(m_Mutex);
    Node* node = FindNode(path);
    return node != nullptr ? node->state : 0;
}

// ---------------------------------------------------------------------------------------------
// File operations

bool MemoryFileSystem::Open(FileEntryData& entry, FileOpenMode mode, uint32_t options)
{
    MutexAutoLock lock(m_Mutex);
    MemoryFile* file = nullptr;
    if (mode == kFileRead)
    {
        Node* node = FindNode(entry.path);
        if (node == nullptr || node->state == kNodeOpenedForWriting)
            return false;
        node->state = kNodeOpenedForReading;
        // The MemoryFile takes over one reference, so one is added for it and the node keeps its
        // own.
        if (node->data != nullptr)
            node->data->AddRef();
        file = VZ_NEW(MemoryFile, kMemFile)(kMemFile, node->data, mode);
    }
    else if (mode == kFileWrite || mode == kFileReadWrite || mode == kFileAppend)
    {
        Node* node = GetOrCreateNode(entry.path, false);
        // GetOrCreateNode may have returned an existing directory, which has no data to write to.
        // A second writer is refused too.
        if (node->data == nullptr || node->state == kNodeOpenedForWriting)
            return false;
        // Copy on write: after Copy, two nodes point at the same data, so this one gets its own
        // bytes before anything changes. The clone's first reference replaces the one released
        // here.
        if (node->shared)
        {
            MemoryFileData* own = node->data->Clone();
            node->data->Release();
            node->data = own;
            node->shared = false;
        }
        node->state = kNodeOpenedForWriting;
        node->data->AddRef();
        file = VZ_NEW(MemoryFile, kMemFile)(kMemFile, node->data, mode);
        // Truncation has to come after the clone, or it would empty the other copy as well.
        if (mode == kFileWrite)
            file->SetFileLength(0);
        if (mode == kFileAppend && !file->Seek(0, kSeekEnd))
            file->Close();
    }
    else
        return false;

    // An append whose seek failed has closed its file, so it is passed on as not opened.
    const bool opened = file->IsValid();
    return HoldOpenedFile(entry, this, this, file, opened, kMemFile);
}

bool MemoryFileSystem::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return ReadHeldFileAt(entry, position, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return ReadHeldFile(entry, size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    // Cleared here so that an entry without an open file also reports 0 bytes.
    bytesWritten = 0;
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

bool MemoryFileSystem::Close(FileEntryData& entry)
{
    MutexAutoLock lock(m_Mutex);
    MemoryFile* file = OpenFile(entry);
    // Deleting the file gives back its reference, which must happen before the count is read
    // below.
    if (file != nullptr)
        VZ_DELETE(file, kMemFile);
    entry.handlerData = nullptr;
    entry.error = kFileErrorNone;
    Node* node = FindNode(entry.path);
    // A count of 1 means only the node is left. With two readers the count is 3; the first Close
    // brings it to 2 and the state stays, the second brings it to 1 and the node becomes idle.
    if (node != nullptr && (node->data == nullptr || node->data->GetRefCount() == 1))
        node->state = kNodeIdle;
    return true;
}

bool MemoryFileSystem::Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin)
{
    return SeekHeldFile(entry, offset, origin);
}

uint64_t MemoryFileSystem::GetPosition(FileEntryData& entry)
{
    return HeldFilePosition(entry);
}

bool MemoryFileSystem::SetFileLength(FileEntryData& entry, uint64_t length)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->SetFileLength(length);
}

uint64_t MemoryFileSystem::GetFileSize(FileEntryData& entry)
{
    // An open file answers by itself; only an entry without one needs the lock and a node lookup.
    // Directories and missing paths give 0.
    if (MemoryFile* file = OpenFile(entry))
        return file->GetFileSize();
    MutexAutoLock lock(m_Mutex);
    Node* node = FindNode(entry.path);
    return node != nullptr && node->data != nullptr ? node->data->GetSize() : 0;
}

// ---------------------------------------------------------------------------------------------
// Paths

bool MemoryFileSystem::AcceptsPath(const char* path)
{
    // Accepts the root anywhere in the path, as RelativePath does, while IsAbsolutePath wants it
    // at the start. An empty root matches nothing in either.
    return !m_Root.empty() && strstr(path, m_Root.c_str()) != nullptr;
}

core::string MemoryFileSystem::MakeAbsolute(const char* path)
{
    return AppendPathName(m_Root, path);
}

bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return !m_Root.empty() && strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

bool MemoryFileSystem::GetParentPath(const char* path, core::string& parent)
{
    // The parent is written even when the result is false; the result says whether a node exists
    // there.
    parent = DeleteLastPathNameComponent(path);
    MutexAutoLock lock(m_Mutex);
    return FindNode(parent.c_str()) != nullptr;
}

const char* MemoryFileSystem::GetFileName(const char* path)
{
    // A slash wins over any backslash, so "a/b\c" gives "b\c". The result points into the caller's
    // string and lives only as long as it.
    if (const char* slash = strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool MemoryFileSystem::IsDirectory(FileEntryData& entry)
{
    MutexAutoLock lock(m_Mutex);
    Node* node = FindNode(entry.path);
    return node != nullptr && node->data == nullptr;
}

bool MemoryFileSystem::HasFileFlag4(FileEntryData& entry)
{
    MutexAutoLock lock(m_Mutex);
    Node* node = FindNode(entry.path);
    return node != nullptr && (node->flags & 0x4) != 0;
}

FileTime MemoryFileSystem::GetModificationTime(FileEntryData& entry)
{
    MutexAutoLock lock(m_Mutex);
    Node* node = FindNode(entry.path);
    return node != nullptr ? node->time : 0;
}

bool MemoryFileSystem::IsLocked(FileEntryData& entry)
{
    MutexAutoLock lock(m_Mutex);
    Node* node = FindNode(entry.path);
    // Being open for writing is what counts as locked here; readers do not count.
    return node != nullptr && node->data != nullptr && node->state == kNodeOpenedForWriting;
}

bool MemoryFileSystem::SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags)
{
    MutexAutoLock lock(m_Mutex);
    Node* node = FindNode(entry.path);
    if (node == nullptr)
        return false;
    node->flags = (node->flags & ~mask) | flags;
    return true;
}

bool MemoryFileSystem::CreateAsFile(FileEntryData& entry)
{
    MutexAutoLock lock(m_Mutex);
    // Any existing node blocks creation, be it file or directory, and so does a path that differs
    // only in case.
    if (FindNode(entry.path) != nullptr)
        return false;
    GetOrCreateNode(entry.path, false);
    return true;
}

bool MemoryFileSystem::CreateDirectory(FileEntryData& entry)
{
    MutexAutoLock lock(m_Mutex);
    if (FindNode(entry.path) != nullptr)
    {
        entry.error = kFileErrorAlreadyExists;
        return false;
    }
    GetOrCreateNode(entry.path, true);
    entry.error = kFileErrorNone;
    return true;
}

bool MemoryFileSystem::Delete(FileEntryData& entry, bool recursive)
{
    MutexAutoLock lock(m_Mutex);
    core::string key = GetKey(entry.path);
    // The empty key is the root, which must stay.
    if (key.empty())
        return false;
    NodeMap::iterator it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    if (it->second->data == nullptr)
    {
        NodeMap::iterator child = FirstInside(key);
        // Without the recursive flag, a directory with anything inside is refused before any node
        // is touched.
        if (child != m_Nodes.end() && IsInside(child->first, key))
        {
            if (!recursive)
                return false;
            while (child != m_Nodes.end() && IsInside(child->first, key))
            {
                // Taken before DeleteNode erases child, which makes that iterator unusable.
                NodeMap::iterator next = std::next(child);
                DeleteNode(child);
                child = next;
            }
        }
    }
    // Files still open on this node keep their own reference, so their bytes outlive it.
    DeleteNode(m_Nodes.find(key));
    return true;
}

bool MemoryFileSystem::Lock(FileEntryData& entry, int32_t mode)
{
    MutexAutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileEntryData& entry)
{
    MutexAutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Copy(FileEntryData& from, FileEntryData& to)
{
    MutexAutoLock lock(m_Mutex);
    Node* source = FindNode(from.path);
    if (source == nullptr || source->data == nullptr || source->state == kNodeOpenedForWriting)
        return false;
    // Asking for a directory creates a node without data, so no block data is allocated just to be
    // replaced by the source's.
    Node* target = GetOrCreateNode(to.path, true);
    // Paths that differ only in case reach the same node, so there is nothing to copy.
    if (target == source)
        return true;
    source->data->AddRef();
    if (target->data != nullptr)
        target->data->Release();
    target->data = source->data;
    // No bytes are copied. Both nodes are marked, so whichever is opened for writing first clones
    // the data and the other keeps the old contents.
    source->shared = true;
    target->shared = true;
    return true;
}

bool MemoryFileSystem::Move(FileEntryData& from, FileEntryData& to)
{
    MutexAutoLock lock(m_Mutex);
    core::string fromKey = GetKey(from.path);
    core::string toKey = GetKey(to.path);
    if (fromKey.empty())
        return false;
    NodeMap::iterator source = m_Nodes.find(fromKey);
    Node* target = FindNode(to.path);
    // Equal keys include a rename that changes only the case, such as "A.txt" to "a.txt", which is
    // refused. So is moving a directory into itself.
    if (source == m_Nodes.end() || fromKey == toKey || IsInside(toKey, fromKey))
        return false;
    // An existing file at the target may be replaced, but not a directory or a file being written.
    if (target != nullptr && (target->data == nullptr || target->state == kNodeOpenedForWriting))
        return false;

    // The keys are gathered up front because the loop that moves them adds and erases map nodes as
    // it goes.
    std::vector<core::string> keys;
    keys.push_back(fromKey);
    if (source->second->data == nullptr)
        for (NodeMap::iterator it = FirstInside(fromKey); it != m_Nodes.end() && IsInside(it->first, fromKey); ++it)
            keys.push_back(it->first);
    // Every node is checked before the first one moves, so a writer anywhere in the tree stops the
    // whole move with the map unchanged.
    for (const core::string& key : keys)
    {
        const Node* node = m_Nodes[key];
        if (node->data != nullptr && node->state == kNodeOpenedForWriting)
            return false;
    }

    core::string toSpelling = RelativePath(to.path);
    for (const core::string& key : keys)
    {
        NodeMap::iterator moving = m_Nodes.find(key);
        Node* old = moving->second;
        core::string newKey = toKey;
        // Puts the new prefix before what follows the old one. Moving "Data" to "New/Dir", the key
        // "data/a.txt" loses 4 characters and becomes "new/dir/a.txt", while the spelling
        // "Data/A.txt" becomes "New/Dir/A.txt".
        newKey += core::string_ref(key).substr(fromKey.size());
        const core::string& oldSpelling = old->name.empty() ? key : old->name;
        core::string newSpelling = toSpelling;
        newSpelling += core::string_ref(oldSpelling).substr(fromKey.size());
        Node*& slot = m_Nodes[newKey];
        if (slot == nullptr)
            slot = VZ_NEW(Node, kMemFile)();
        else if (slot->data != nullptr)
            slot->data->Release();
        slot->data = old->data;
        slot->time = old->time;
        slot->flags = old->flags;
        slot->shared = old->shared;
        slot->state = kNodeIdle;
        slot->name = newSpelling == newKey ? core::string(kMemFile) : newSpelling;
        // The reference now belongs to the new node. Clearing the pointer stops DeleteNode from
        // releasing it.
        old->data = nullptr;
        DeleteNode(m_Nodes.find(key));
    }
    return true;
}

bool MemoryFileSystem::Enumerate(FileEntryData& entry, FileEnumerationList& list, bool recursive, uint64_t& totalSize, uint32_t flags)
{
    // Results take the form of the request: a path starting with the root lists absolute paths,
    // any other lists paths relative to the root.
    bool listAbsolute = IsAbsolutePath(entry.path);
    MutexAutoLock lock(m_Mutex);
    core::string key = GetKey(entry.path);
    if (!key.empty() && m_Nodes.find(key) == m_Nodes.end())
        return false;
    size_t childStart = key.empty() ? 0 : key.size() + 1;
    for (NodeMap::iterator it = FirstInside(key); it != m_Nodes.end() && IsInside(it->first, key); ++it)
    {
        // A slash after the child's name means a deeper level. For "data" the search starts at 5,
        // so "data/x" is kept and "data/x/y" is passed over unless recursing.
        if (!recursive && it->first.find('/', childStart) != core::string::npos)
            continue;
        const Node* node = it->second;
        bool isDirectory = node->data == nullptr;
        const core::string& spelling = node->name.empty() ? it->first : node->name;
        const char* name = strrchr(spelling.c_str(), '/');
        name = name != nullptr ? name + 1 : spelling.c_str();
        // Nodes are filtered one by one in a flat walk, so a recursive listing that leaves out
        // directories can still show the files in them.
        if ((!isDirectory && (flags & kEnumSkipVisibleFiles)) || (isDirectory && (flags & kEnumSkipVisibleDirectories)))
            continue;
        if (IsSkippedByCommonFilters(name, isDirectory, flags))
            continue;
        core::string path(kMemTempAlloc);
        if (listAbsolute)
        {
            path = m_Root;
            path += '/';
        }
        path += spelling;
        AppendEnumerationEntry(list, path.c_str(), isDirectory, false, false, node->time);
    }
    return true;
}

bool MemoryFileSystem::Exists(FileEntryData& entry)
{
    MutexAutoLock lock(m_Mutex);
    return FindNode(entry.path) != nullptr;
}
