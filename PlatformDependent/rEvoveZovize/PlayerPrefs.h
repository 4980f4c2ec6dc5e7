#pragma once
// The preference store: small named integers and strings kept across runs, a thin layer over the
// user-defaults object (values the app wrote, then the settings bundle's registered defaults,
// then the global settings). It keeps nothing of its own.
#include "Runtime/Core/Containers/String.h"

class PlayerPrefs
{
public:
    // The setters always report success; values reach the disk on Sync.
    static bool SetInt(const core::string& key, int value);
    static bool SetString(const core::string& key, const core::string& value);
    // The stored value of that type, else the default: integers and strings never read through
    // the other getter, reals read as neither.
    static int GetInt(const core::string& key, int defaultValue = 0);
    static core::string GetString(const core::string& key, const core::string& defaultValue = core::string());
    static bool HasKey(const core::string& key);
    // Removes every value the app wrote; registered defaults stay visible.
    static void DeleteAll();
    // Writes the app's values to disk now (atomically); a failed write is reported.
    static void Sync();

    // Test hook: called at every Sync, before the write (null for none).
    typedef void (*SyncObserver)();
    static void SetSyncObserver(SyncObserver observer);
};

// The user-defaults key of a preference key: every '@' becomes '_'.
core::string EncodePreferenceKey(const core::string& key);

// Registers the defaults of the bundle's "Settings.bundle" ("Root.plist" and its child panes,
// depth-first) as the registered layer. Runs once at start-up.
void RegisterSettingsBundleDefaults();
