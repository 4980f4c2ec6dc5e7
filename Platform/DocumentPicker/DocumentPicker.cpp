/*
 * Runs one export at a time: DocumentPickerExportFile marks the shared state open, then
 * FinishExport copies the file, closes the state and replies through the sink, all on the calling
 * thread. In hold-open mode the path is kept in the state instead, until
 * DocumentPickerFinishHeldExport takes it up. One non-recursive mutex guards the state, so file
 * work and the sink call are done with it released.
 */
#include "Platform/DocumentPicker/DocumentPicker.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>
#include <cctype>
#include <mutex>
#include "Platform/Foundation/Foundation.h"

namespace
{
// heldPath is filled only while an export is held open, and an empty folder means the default one.
struct PickerState
{
    std::mutex mutex;
    DocumentPickerMessageSink sink = nullptr;
    DocumentPickerTestMode mode = DocumentPickerTestMode::kNormal;
    bool open = false;
    std::string heldPath;
    std::string folder;
};

// Built on first use, which C++ makes thread-safe.
PickerState& State()
{
    static PickerState state;
    return state;
}

struct FileType
{
    const char* extension;
    const char* type;
};

constexpr FileType kFileTypes[] = {
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"txt", "text/plain"},
    {"json", "application/json"},
};

// The file's bytes into the export folder under its own name; false when any step fails.
bool CopyIntoExportFolder(const std::string& path)
{
    // This call takes the state's lock, so the copy must not be started with the lock held.
    const std::string folder = DocumentPickerExportFolder();
    const size_t slash = path.rfind('/');
    // Only the last part of the path is kept. A path ending in a slash gives an empty name and
    // fails below.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string bytes;
    if (folder.empty() || name.empty() || !ReadFileBytes(path.c_str(), bytes))
        return false;
    return WriteFileBytesAtomic((folder + "/" + name).c_str(), bytes.data(), bytes.size());
}

// The name of a copy whose atomic write never ended: a file of a known type followed by the six
// characters the temporary file's name takes (".pdf.Ab12Cd").
bool IsUnfinishedCopyName(const std::string& name)
{
    constexpr size_t kRandomLength = 6;
    // The length test also keeps the index from wrapping. "book.pdf.Ab12Cd" has 15 characters, so
    // the dot is looked for at 8 and "book.pdf" is left to check.
    if (name.size() < kRandomLength + 3 || name[name.size() - kRandomLength - 1] != '.')
        return false;
    for (size_t i = name.size() - kRandomLength; i < name.size(); ++i)
        if (std::isalnum(static_cast<unsigned char>(name[i])) == 0)
            return false;
    const std::string copied = name.substr(0, name.size() - kRandomLength - 1);
    const size_t dot = copied.rfind('.');
    // A dot in front does not count as an extension, so ".pdf.Ab12Cd" is not matched.
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::string extension = copied.substr(dot + 1);
    for (const FileType& known : kFileTypes)
        if (strcasecmp(known.extension, extension.c_str()) == 0)
            return true;
    return false;
}

// Ends the open export and replies, outside the lock: the receiver may start the next export.
void FinishExport(const std::string& path, bool copy)
{
    // The state is still open during the copy, so another export asked for meanwhile is denied.
    const bool exported = copy && CopyIntoExportFolder(path);
    DocumentPickerMessageSink sink;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        State().open = false;
        State().heldPath.clear();
        // Copied under the lock, so that the call below needs no lock.
        sink = State().sink;
    }
    if (sink != nullptr)
        sink(kDocumentPickerReceiver, kDocumentPickerExportMethod, exported ? "1" : "0");
}
}

void DocumentPickerSetMessageSink(DocumentPickerMessageSink sink)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().sink = sink;
}

const char* DocumentPickerExtensionToFileType(const char* extension)
{
    if (extension != nullptr && extension[0] == '.')
        ++extension;
    // Tested after the dot was skipped, so that "." counts as empty too.
    if (extension == nullptr || extension[0] == 0)
        return nullptr;
    for (const FileType& known : kFileTypes)
        if (strcasecmp(known.extension, extension) == 0)
            return known.type;
    return "application/octet-stream";
}

DocumentPickerPermission DocumentPickerExportFile(const char* path)
{
    DocumentPickerTestMode mode;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        // Testing and setting the flag under one lock lets only one of two racing callers through.
        if (path == nullptr || path[0] == 0 || State().open)
            return DocumentPickerPermission::kDenied;
        State().open = true;
        mode = State().mode;
        if (mode == DocumentPickerTestMode::kHoldOpen)
        {
            State().heldPath = path;
            return DocumentPickerPermission::kGranted;
        }
    }
    // Cancel takes this way too, with copy false. The result is kGranted even when the copy fails;
    // only the reply tells.
    FinishExport(path, mode == DocumentPickerTestMode::kNormal);
    return DocumentPickerPermission::kGranted;
}

std::string DocumentPickerExportFolder()
{
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        if (!State().folder.empty())
            return State().folder;
    }
    return SandboxHomeSubfolder("Exports");
}

void DocumentPickerRemoveUnfinishedCopies()
{
    const std::string folder = DocumentPickerExportFolder();
    // Without a folder, or with one that cannot be opened, there is nothing to remove.
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (dirent* entry = readdir(dir))
        if (IsUnfinishedCopyName(entry->d_name))
            unlink((folder + "/" + entry->d_name).c_str());
    closedir(dir);
}

void DocumentPickerSetExportFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    // Null is stored as empty, since a std::string must not be assigned a null pointer.
    State().folder = folder != nullptr ? folder : "";
}

void DocumentPickerSetTestMode(DocumentPickerTestMode mode)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().mode = mode;
}

bool DocumentPickerIsExportOpen()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().open;
}

bool DocumentPickerFinishHeldExport()
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        // An export that is just being copied is open but has no held path, so it is not finished
        // a second time from here.
        if (!State().open || State().heldPath.empty())
            return false;
        // Emptying heldPath under the lock lets one caller only finish the export; it stays open
        // until FinishExport closes it.
        path.swap(State().heldPath);
    }
    // The test mode is not read again, so the file is copied even if the mode has changed to
    // cancel.
    FinishExport(path, true);
    return true;
}
