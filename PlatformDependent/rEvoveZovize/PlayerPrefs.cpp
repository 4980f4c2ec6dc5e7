/*
 * Maps the engine's preference calls onto the user-defaults object. Keys are encoded on the way
 * in, and the getters check the stored type before they answer. Access goes through one function
 * that also reports a damaged file, except for registering the settings bundle's defaults, which
 * goes to the user defaults directly. Values reach the disk on a sync.
 */
#include "PlatformDependent/rEvoveZovize/PlayerPrefs.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Platform/Foundation/Foundation.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
PlayerPrefs::SyncObserver s_SyncObserver = nullptr;

// Borrows the string's characters, so the string must outlive the view; a temporary lasts to the
// end of the full expression, long enough for the setters.
std::string_view View(const core::string& text)
{
    return std::string_view(text.c_str(), text.size());
}

// The preference store; a stored file it could not read is reported once, with where it was kept.
UserDefaults& Store()
{
    UserDefaults& defaults = UserDefaults::Standard();
    const std::string aside = defaults.TakeSetAsideFile();
    // Getting the store's own path back means the file is still in place. Without a bundle
    // identifier both paths are empty, and the second test keeps that from being reported.
    if (aside == defaults.GetPersistentPath() && !aside.empty())
        VZ_REPORT(
            kModeError, "The preference file \"%s\" is no preference list and could not be moved aside; the preferences start empty.", aside.c_str());
    else if (!aside.empty())
        VZ_REPORT(kModeError,
                  "The preference file \"%s\" is no preference list; it was kept as \"%s\" and the preferences start empty.",
                  defaults.GetPersistentPath().c_str(),
                  aside.c_str());
    return defaults;
}

bool Lookup(const core::string& key, PlistValue& value)
{
    // Needs a name of its own because the view passed on points into it.
    const core::string encoded = EncodePreferenceKey(key);
    return Store().GetValue(View(encoded), value);
}

// Collects the defaults of one settings file into the dictionary; child panes are collected at
// once, before the next entry. A pane already being collected (a cycle of panes) is skipped.
void CollectDefaults(const std::string& path, const Bundle& settings, PlistValue& defaults, std::vector<std::string>& open)
{
    PlistValue file;
    if (path.empty() || !PlistReadFile(path.c_str(), file))
        return;
    const PlistValue* specifiers = file.Find("PreferenceSpecifiers");
    if (specifiers == nullptr || specifiers->GetType() != PlistType::kArray)
        return;
    // Holds the chain from the root to this pane, not every pane seen: one reached by two separate
    // branches is read twice. The early returns come before the push, so pushes and pops stay
    // balanced.
    open.push_back(path);
    for (size_t i = 0; i < specifiers->GetCount(); ++i)
    {
        const PlistValue& entry = specifiers->GetItem(i);
        const PlistValue* key = entry.Find("Key");
        const PlistValue* value = entry.Find("DefaultValue");
        // A later entry replaces an earlier one with the same key, so the order of the walk
        // decides which default wins.
        if (key != nullptr && value != nullptr && key->GetType() == PlistType::kString)
            defaults.Set(key->GetText(), *value);
        const PlistValue* type = entry.Find("Type");
        const PlistValue* child = entry.Find("File");
        if (type == nullptr || type->GetText() != "PSChildPaneSpecifier" || type->GetType() != PlistType::kString || child == nullptr ||
            child->GetType() != PlistType::kString)
            continue;
        // A missing pane gives an empty path, on which the recursive call returns at once.
        const std::string childPath = settings.GetPathForResource(child->GetText(), "plist");
        if (std::find(open.begin(), open.end(), childPath) == open.end())
            CollectDefaults(childPath, settings, defaults, open);
    }
    open.pop_back();
}
}

// Works one way only: "a@b" and "a_b" become the same key and share one value.
core::string EncodePreferenceKey(const core::string& key)
{
    core::string encoded(key);
    for (size_t i = 0; i < encoded.size(); ++i)
        if (encoded[i] == '@')
            encoded[i] = '_';
    return encoded;
}

bool PlayerPrefs::SetInt(const core::string& key, int value)
{
    Store().SetInteger(View(EncodePreferenceKey(key)), value);
    return true;
}

bool PlayerPrefs::SetString(const core::string& key, const core::string& value)
{
    Store().SetObject(View(EncodePreferenceKey(key)), PlistValue::String(View(value)));
    return true;
}

int PlayerPrefs::GetInt(const core::string& key, int defaultValue)
{
    PlistValue value;
    if (!Lookup(key, value) || !value.IsNumber())
        return defaultValue;
    const char code = value.GetTypeCode();
    // The codes of the integer types; a real's code is not among them and gives the default. Zero
    // is tested first because strchr would find it at the string's terminator.
    if (code == 0 || std::strchr("cCiIsSlLqQ", code) == nullptr)
        return defaultValue;
    return value.GetIntValue();
}

core::string PlayerPrefs::GetString(const core::string& key, const core::string& defaultValue)
{
    PlistValue value;
    if (!Lookup(key, value) || value.GetType() != PlistType::kString)
        return core::string(defaultValue, kMemString);
    return core::string(value.GetText().data(), value.GetText().size(), kMemString);
}

bool PlayerPrefs::HasKey(const core::string& key)
{
    PlistValue value;
    return Lookup(key, value);
}

void PlayerPrefs::DeleteAll()
{
    UserDefaults& defaults = Store();
    // Works on its own copy, so removing entries does not disturb the loop. The keys come from the
    // store already encoded and are passed on as they are.
    const PlistValue all = defaults.GetDictionaryRepresentation();
    for (const auto& entry : all.GetEntries())
        defaults.RemoveObject(entry.first);
}

void PlayerPrefs::SetSyncObserver(SyncObserver observer)
{
    s_SyncObserver = observer;
}

void PlayerPrefs::Sync()
{
    // Runs on every sync, even one that then finds no file to write.
    if (s_SyncObserver != nullptr)
        s_SyncObserver();
    UserDefaults& defaults = Store();
    // Without the bundle's identifier the store has no file: said once, with the file to mend.
    static bool s_NoFileReported = false;
    if (defaults.GetPersistentPath().empty())
    {
        if (!s_NoFileReported)
            VZ_REPORT(kModeError,
                      "The preferences cannot be kept: \"%s/Info.plist\" names no bundle identifier (CFBundleIdentifier).",
                      Bundle::Main().GetPath().c_str());
        s_NoFileReported = true;
        return;
    }
    if (!defaults.Synchronize())
        VZ_REPORT(kModeError, "The preference store could not be written to \"%s\".", defaults.GetPersistentPath().c_str());
}

void RegisterSettingsBundleDefaults()
{
    const std::string settingsPath = Bundle::Main().GetPathForResource("Settings", "bundle");
    if (settingsPath.empty())
        return;
    std::shared_ptr<Bundle> settings = Bundle::WithPath(settingsPath);
    if (settings == nullptr)
        return;
    PlistValue defaults = PlistValue::Dictionary();
    std::vector<std::string> open;
    // An absent "Root.plist" leaves the dictionary empty, and then nothing is registered.
    CollectDefaults(settings->GetPathForResource("Root", "plist"), *settings, defaults, open);
    if (defaults.GetCount() > 0)
        UserDefaults::Standard().RegisterDefaults(defaults);
}
