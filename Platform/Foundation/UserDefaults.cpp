// The user-defaults object: persistent, registered and global layers.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include "Platform/Foundation/Foundation.h"
#include "Platform/Host/Host.h"

namespace
{
// Settings are looked up by key through three layers: stored values first, then registered ones,
// then a global layer holding the language list. One shared object is built on first request. The
// stored layer is read from disk on the first access that needs it, and changes stay in memory
// until Synchronize writes that layer back. The object's own mutex guards the layers, and
// LoadLocked expects its caller to hold it.
struct StandardDefaults
{
    std::mutex mutex;
    std::unique_ptr<UserDefaults> defaults;
};

StandardDefaults& Standard()
{
    static StandardDefaults s_Standard;
    return s_Standard;
}

std::string StandardPersistentPath()
{
    const std::string library = SandboxLibraryFolder();
    const std::string identifier = Bundle::Main().GetIdentifier();
    // An empty path gives a store without a file: nothing is loaded, and Synchronize returns false
    // once a value has changed.
    if (library.empty() || identifier.empty())
        return "";
    return library + "/Preferences/" + identifier + ".plist";
}
}

UserDefaults& UserDefaults::Standard()
{
    // The leading colons are needed: inside this member, plain Standard would name the member
    // itself.
    StandardDefaults& standard = ::Standard();
    std::lock_guard<std::mutex> lock(standard.mutex);
    if (standard.defaults == nullptr)
        standard.defaults = std::make_unique<UserDefaults>(StandardPersistentPath(), HostLanguages());
    return *standard.defaults;
}

// References obtained from Standard() dangle after this; the next call there builds a new object.
void UserDefaults::ResetStandard()
{
    StandardDefaults& standard = ::Standard();
    std::lock_guard<std::mutex> lock(standard.mutex);
    standard.defaults.reset();
}

UserDefaults::UserDefaults(std::string persistentPath, std::vector<std::string> languages)
    : m_Path(std::move(persistentPath))
{
    PlistValue list = PlistValue::Array();
    for (const std::string& language : languages)
        list.Append(PlistValue::String(language));
    m_Global.Set("AppleLanguages", std::move(list));
}

void UserDefaults::LoadLocked()
{
    if (m_Loaded)
        return;
    // Set before reading, so a failed read is not retried and a later call cannot replace values
    // changed in memory.
    m_Loaded = true;
    PlistValue stored;
    // A missing or unreadable file starts an empty layer; values set before the first use win.
    if (!m_Path.empty() && PlistReadFile(m_Path.c_str(), stored) && stored.GetType() == PlistType::kDictionary)
        m_Persistent = std::move(stored);
    else if (!m_Path.empty() && access(m_Path.c_str(), F_OK) == 0)
    {
        // A file that is there but no preference list is kept aside, not overwritten by the next
        // write: whoever reads the store is told (TakeSetAsideFile).
        const std::string aside = m_Path + ".corrupt";
        m_SetAside = std::rename(m_Path.c_str(), aside.c_str()) == 0 ? aside : m_Path;
    }
}

std::string UserDefaults::TakeSetAsideFile()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
    // Hands the path over once; later calls return an empty string.
    return std::exchange(m_SetAside, std::string());
}

void UserDefaults::SetInteger(std::string_view key, int64_t value)
{
    SetObject(key, PlistValue::Integer(value, 'q'));
}

void UserDefaults::SetObject(std::string_view key, PlistValue value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
    m_Persistent.Set(key, std::move(value));
    m_Dirty = true;
}

bool UserDefaults::GetValue(std::string_view key, PlistValue& out)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
    for (const PlistValue* layer : {&m_Persistent, &m_Registered, &m_Global})
    {
        if (const PlistValue* found = layer->Find(key))
        {
            out = *found;
            return true;
        }
    }
    return false;
}

void UserDefaults::RemoveObject(std::string_view key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
    // Only the stored value goes, so a registered or global value for the key shows through again.
    if (m_Persistent.Remove(key))
        m_Dirty = true;
}

PlistValue UserDefaults::GetDictionaryRepresentation()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
    // Merges from the lowest layer up, the reverse of GetValue's search, so a stored value lands
    // last and wins.
    PlistValue merged = m_Global;
    for (const PlistValue* layer : {&m_Registered, &m_Persistent})
        for (const auto& [key, value] : layer->GetEntries())
            merged.Set(key, value);
    return merged;
}

void UserDefaults::RegisterDefaults(const PlistValue& dictionary)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Leaves m_Dirty alone, as this layer is not written to the file.
    for (const auto& [key, value] : dictionary.GetEntries())
        m_Registered.Set(key, value);
}

bool UserDefaults::Synchronize()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Dirty)
        return true;
    // A failed write leaves m_Dirty set, so the next call tries again.
    if (m_Path.empty() || !PlistWriteFileAtomic(m_Path.c_str(), m_Persistent))
        return false;
    m_Dirty = false;
    return true;
}

std::vector<std::string> LanguagesFromLocale(const char* locale)
{
    if (locale == nullptr)
        return {};
    // Cuts at the first '.', '@' or ':': "en_US.UTF-8" becomes "en_US", then "en-US" below, while
    // "C.UTF-8" becomes "C" and gives no language.
    std::string language(locale, std::strcspn(locale, ".@:"));
    if (language.empty() || language == "C" || language == "POSIX")
        return {};
    for (char& c : language)
        if (c == '_')
            c = '-';
    return {language};
}

std::vector<std::string> HostLanguages()
{
    const char* tag = GetHostOptions().GetValue("host-lang");
    // A non-empty host option overrides LANG and is used unchanged, without the cutting or '_'
    // replacement.
    if (tag != nullptr && tag[0] != 0)
        return {tag};
    return LanguagesFromLocale(std::getenv("LANG"));
}
