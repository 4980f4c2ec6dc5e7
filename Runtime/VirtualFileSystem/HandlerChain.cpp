/*
 * Makes a list of handlers act as one, asking them from the last in m_Handlers to the first, so
 * that later ones take precedence. Yes-or-no requests stop at the first member that answers true,
 * while size, time and type queries go to the first member in which the path exists. Open tries
 * members in the same order and resets the entry between attempts. Enumerate is the exception: it
 * asks every member and merges the results.
 */
#include "Runtime/VirtualFileSystem/HandlerChain.h"

// Members after the first success are not called. A success can still leave an error code in the
// entry, set by a member that was asked earlier and refused.
template<typename Function>
bool HandlerChain::Any(Function function)
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
        if (function(m_Handlers[i - 1]))
            return true;
    return false;
}

// Probes again on each call, as nothing is cached. The chosen member's answer is final: a file in
// a later member hides a directory of the same path in an earlier one.
FileSystemHandler* HandlerChain::FindExisting(FileEntryData& entry)
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
        if (m_Handlers[i - 1]->Exists(entry))
            return m_Handlers[i - 1];
    return nullptr;
}

// With three members the order is 2, 1, 0, and cleanup follows a failure of 2 or 1 only. After the
// last failure the entry keeps that member's state and error for the caller to inspect and close.
// An empty chain returns false and leaves the entry alone.
bool HandlerChain::Open(FileEntryData& entry, FileOpenMode mode, uint32_t options)
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        FileSystemHandler* member = m_Handlers[i - 1];
        if (member->Open(entry, mode, options))
            return true;
        // A member may keep state for a failed open; release it before asking the next one.
        if (i > 1 && entry.handlerData != nullptr)
        {
            // Close may overwrite the error, so the reason for the failed open is saved around it.
            int32_t error = entry.error;
            member->Close(entry);
            entry.error = error;
        }
        // Undoes any binding the failed member made, so the next one starts from the chain's own.
        if (i > 1)
            BindEntry(entry);
    }
    return false;
}

uint64_t HandlerChain::GetFileSize(FileEntryData& entry)
{
    FileSystemHandler* member = FindExisting(entry);
    return member != nullptr ? member->GetFileSize(entry) : 0;
}

bool HandlerChain::AcceptsPath(const char* path)
{
    return Any([&](FileSystemHandler* h) { return h->AcceptsPath(path); });
}

core::string HandlerChain::MakeAbsolute(const char* path)
{
    core::string input(path, kMemString);
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        core::string result = m_Handlers[i - 1]->MakeAbsolute(path);
        // An unchanged path counts as "not mine", so the next member is asked; if none changes it,
        // the input is returned.
        if (!(result == input))
            return result;
    }
    return input;
}

bool HandlerChain::IsAbsolutePath(const char* path)
{
    return Any([&](FileSystemHandler* h) { return h->IsAbsolutePath(path); });
}

bool HandlerChain::GetParentPath(const char* path, core::string& parent)
{
    return Any([&](FileSystemHandler* h) { return h->GetParentPath(path, parent); });
}

const char* HandlerChain::GetFileName(const char* path)
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
        if (const char* name = m_Handlers[i - 1]->GetFileName(path))
            return name;
    return nullptr;
}

bool HandlerChain::IsDirectory(FileEntryData& entry)
{
    FileSystemHandler* member = FindExisting(entry);
    return member != nullptr && member->IsDirectory(entry);
}

bool HandlerChain::HasFileFlag4(FileEntryData& entry)
{
    FileSystemHandler* member = FindExisting(entry);
    return member != nullptr && member->HasFileFlag4(entry);
}

bool HandlerChain::IsSymLink(FileEntryData& entry)
{
    FileSystemHandler* member = FindExisting(entry);
    return member != nullptr && member->IsSymLink(entry);
}

FileTime HandlerChain::GetModificationTime(FileEntryData& entry)
{
    FileSystemHandler* member = FindExisting(entry);
    return member != nullptr ? member->GetModificationTime(entry) : 0;
}

bool HandlerChain::IsLocked(FileEntryData& entry)
{
    // Unlike IsDirectory, this does not stop at the member that holds the path: one member
    // reporting a lock is enough.
    return Any([&](FileSystemHandler* h) { return h->IsLocked(entry); });
}

bool HandlerChain::SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags)
{
    return Any([&](FileSystemHandler* h) { return h->SetFileFlags(entry, mask, flags); });
}

bool HandlerChain::CreateAsFile(FileEntryData& entry)
{
    return Any([&](FileSystemHandler* h) { return h->CreateAsFile(entry); });
}

bool HandlerChain::CreateDirectory(FileEntryData& entry)
{
    return Any([&](FileSystemHandler* h) { return h->CreateDirectory(entry); });
}

bool HandlerChain::Delete(FileEntryData& entry, bool recursive)
{
    // Removes the path from one member at most. A copy in an earlier member remains and becomes
    // visible afterwards.
    return Any([&](FileSystemHandler* h) { return h->Delete(entry, recursive); });
}

bool HandlerChain::GetCanonicalPath(FileEntryData& entry, FileEntryData& outEntry)
{
    return Any([&](FileSystemHandler* h) { return h->GetCanonicalPath(entry, outEntry); });
}

bool HandlerChain::Lock(FileEntryData& entry, int32_t mode)
{
    return Any([&](FileSystemHandler* h) { return h->Lock(entry, mode); });
}

bool HandlerChain::Copy(FileEntryData& from, FileEntryData& to)
{
    return Any([&](FileSystemHandler* h) { return h->Copy(from, to); });
}

bool HandlerChain::Move(FileEntryData& from, FileEntryData& to)
{
    // Both entries go to the same member; the chain itself does not move a file from one member to
    // another.
    return Any([&](FileSystemHandler* h) { return h->Move(from, to); });
}

bool HandlerChain::CanAccessDirectly(FileEntryData& entry, bool writable)
{
    return Any([&](FileSystemHandler* h) { return h->CanAccessDirectly(entry, writable); });
}

bool HandlerChain::GetBackingFile(FileEntryData& entry, core::string& outPath, uint64_t& outOffset, uint64_t& outSize)
{
    return Any([&](FileSystemHandler* h) { return h->GetBackingFile(entry, outPath, outOffset, outSize); });
}

bool HandlerChain::Enumerate(FileEntryData& entry, FileEnumerationList& list, bool recursive, uint64_t& totalSize, uint32_t flags)
{
    bool any = false;
    // The call stands left of ||, so it runs even when any is already true. Members share list and
    // totalSize, and the chain drops no duplicates, so a path held by two members can appear
    // twice.
    for (size_t i = m_Handlers.size(); i > 0; --i)
        any = m_Handlers[i - 1]->Enumerate(entry, list, recursive, totalSize, flags) || any;
    return any;
}

bool HandlerChain::Exists(FileEntryData& entry)
{
    return Any([&](FileSystemHandler* h) { return h->Exists(entry); });
}
