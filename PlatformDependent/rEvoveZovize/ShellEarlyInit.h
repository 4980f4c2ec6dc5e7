#pragma once
// The shell's early start-up, run first by the process entry, and its small plain services: the
// OS-version flags, the application's standard folders, the backup exclusion, the CJK fallback
// fonts, the pasteboard and the record of an unhandled managed exception.
#include <string>
#include "Runtime/Core/Containers/String.h"

// The uncaught-exception handler, the OS-version flags, and the console mirror into the platform
// log, installed only when no debugger is attached.
void ShellEarlyInit();

// Whether the system version is at least 9.1 / 11.0 (set by ShellEarlyInit).
bool ShellIsOS91OrLater();
bool ShellIsOS11OrLater();
// The twelve versions the flags stand for, and whether a system version reaches one (numeric per
// component: "10.10" is later than "10.3").
inline constexpr const char* kShellOSVersionFlags[] = {"8.1", "8.2", "8.3", "9.0", "9.1", "10.0", "10.1", "10.2", "10.3", "11.0", "11.1", "11.2"};
bool IsSystemVersionAtLeast(const char* systemVersion, const char* version);
// Whether the console mirror was installed by ShellEarlyInit.
bool IsConsoleMirroredToSystemLog();

// The bundle, Documents, Library and Caches folders: found on the first call that finds one and
// kept for the process; null while there is none.
const char* ShellBundlePath();
const char* ShellDocumentsPath();
const char* ShellLibraryPath();
const char* ShellCachesPath();
// Sets (or removes) the backup-exclusion attribute; false when the call failed.
bool ShellSetExcludedFromBackup(const char* path, bool exclude);

// The CJK fallback font order for the preferred language (null-terminated), chosen on the first
// call and kept; the fonts' fallback names end with it.
const char* const* ShellCJKFallbackFonts();
// The order a language code gives ("ko…" Korean first, "zh…" Chinese first, else Japanese first).
const char* const* CJKFallbackFontsFor(const char* languageCode);

// The general pasteboard's text as an engine string of its UTF-8 bytes (empty without text), and
// setting it.
core::string ShellGetPasteboardString();
void ShellSetPasteboardString(const core::string& text);

// Keeps copies of an unhandled managed exception's name, reason and stack for crash reporting.
void ShellRecordManagedException(const std::string& name, const std::string& reason, const std::string& stack);
bool ShellHasRecordedManagedException();
