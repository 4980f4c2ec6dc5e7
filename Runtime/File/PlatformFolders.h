#pragma once
// The app's writable folders. The platform folders follow the app sandbox laid out under the
// app's home: "Documents", "Library" and "Library/Caches". Each is looked up once and kept; null
// when there is no home.
#include "Runtime/Core/Containers/String.h"

class HostOptions;

// The app's home: the folder of the host option "--host-home=DIR", else the HOME environment
// variable as set; null when neither. Looked up once and kept.
const char* GetHomeFolderPath();
// The lookup itself: an empty DIR, or one longer than the host's limit, is reported as an error
// and HOME is used instead.
const char* FindHomeFolderPath(const HostOptions& options);

const char* GetDocumentsFolderPath();
const char* GetCachesFolderPath();
const char* GetLibraryFolderPath();

// The documents folder, created when missing; "" when there is none or it cannot be created.
core::string GetPersistentDataPath();
// The same for the caches folder.
core::string GetTemporaryCachePath();
// The folder when it is an existing directory or could be created; "" otherwise (also for null or "").
core::string EnsureWritableFolder(const char* folder);
