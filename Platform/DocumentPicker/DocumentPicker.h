#pragma once
// The document picker stand-in: hands a finished file to the user outside the app. Here an
// export copies the file into the export folder (written atomically) and replies through the
// message sink the engine installs (its plug-in message queue), to the receiver object below,
// with "1" when the file was exported and "0" when not. One export is open at a time. Test
// switches make an export cancel or stay open. Any thread; the sink is called without the kit's
// lock held.
#include <cstdint>
#include <string>

// The permission an operation answers with (the values of the managed half's enumeration).
enum class DocumentPickerPermission : int32_t
{
    kDenied = 0,
    kGranted = 1,
    kShouldAsk = 2,
};

// What the open export does (the normal export copies and replies; cancel replies "0" without
// copying; hold-open keeps the export open until DocumentPickerFinishHeldExport).
enum class DocumentPickerTestMode : int32_t
{
    kNormal = 0,
    kCancel = 1,
    kHoldOpen = 2,
};

// The game object and method the reply of an export goes to.
inline constexpr const char* kDocumentPickerReceiver = "DocumentPickerReceiver";
inline constexpr const char* kDocumentPickerExportMethod = "OnExportFinished";

// Where replies go (the engine's plug-in message queue); without a sink replies are dropped.
using DocumentPickerMessageSink = void (*)(const char* objectName, const char* methodName, const char* message);
void DocumentPickerSetMessageSink(DocumentPickerMessageSink sink);

// The file-type identifier (a media type) of a file extension, with or without its dot, in any
// case; "application/octet-stream" for one it does not know; null for a null or empty one.
const char* DocumentPickerExtensionToFileType(const char* extension);

// Starts the export of the file: kGranted, and the reply follows. kDenied, with no export and no
// reply, for a null or empty path or while another export is still open.
DocumentPickerPermission DocumentPickerExportFile(const char* path);

// The folder exports are copied into: "<home>/Exports" of the host home unless a folder was set
// (an empty or null one sets the default again). Empty when there is no home.
std::string DocumentPickerExportFolder();
void DocumentPickerSetExportFolder(const char* folder);
// Removes from the export folder the temporary files of copies whose write never ended (a run
// killed while exporting): a file of a known type's name followed by a dot and six letters or
// digits. Other files stay.
void DocumentPickerRemoveUnfinishedCopies();

void DocumentPickerSetTestMode(DocumentPickerTestMode mode);
// Whether an export is open.
bool DocumentPickerIsExportOpen();
// Finishes the export a hold-open mode kept open as a normal one; false when none is held.
bool DocumentPickerFinishHeldExport();
