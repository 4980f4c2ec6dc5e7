#pragma once
// The foundation kit: what the phone's foundation layer gives the app, answered on Linux. Typed
// property-list values and files (over libplist), the main bundle and directory bundles, data
// assets, the user-defaults object with its three layers, the device profile chosen by
// "--host-device" and the process facts the device queries need. It sits below the engine with
// the host kit: it never logs, it returns what went wrong.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// ---- Property lists -------------------------------------------------------------------------

enum class PlistType : uint8_t
{
    kNone,
    kInteger,
    kReal,
    kBoolean,
    kString,
    kData,
    kDate,
    kArray,
    kDictionary,
};

class PlistValue;
// Dictionary entries, sorted by key.
using PlistEntries = std::map<std::string, PlistValue, std::less<>>;

// One property-list value. Integers keep the type code of the number they came as ('q' for a
// 64-bit signed integer); booleans count as numbers with the code 'c', reals with 'd'.
class PlistValue
{
public:
    PlistValue() = default;
    static PlistValue Integer(int64_t value, char typeCode = 'q');
    static PlistValue Real(double value);
    static PlistValue Boolean(bool value);
    static PlistValue String(std::string_view text);
    static PlistValue Data(std::string_view bytes);
    // Seconds since 2001-01-01 00:00 UTC.
    static PlistValue Date(double seconds);
    static PlistValue Array();
    static PlistValue Dictionary();

    PlistType GetType() const { return m_Type; }
    bool IsNumber() const { return m_Type == PlistType::kInteger || m_Type == PlistType::kReal || m_Type == PlistType::kBoolean; }
    // The number's type code; 0 for a value that is not a number.
    char GetTypeCode() const;
    // A number as a 64-bit integer (reals truncated toward zero, saturated; booleans 0 or 1); 0
    // for anything else.
    int64_t GetInteger() const;
    // A number as the platform's 32-bit conversion gives it: the low 32 bits of GetInteger.
    int32_t GetIntValue() const { return int32_t(uint32_t(uint64_t(GetInteger()))); }
    double GetReal() const;
    bool GetBoolean() const { return GetInteger() != 0; }
    // The text of a string, the bytes of data; empty for anything else.
    const std::string& GetText() const { return m_Text; }

    // Arrays: items in order.
    size_t GetCount() const;
    const PlistValue& GetItem(size_t index) const;
    void Append(PlistValue value);

    // Dictionaries: entries sorted by key, one per key.
    const PlistValue* Find(std::string_view key) const;
    void Set(std::string_view key, PlistValue value);
    bool Remove(std::string_view key);
    const PlistEntries& GetEntries() const { return m_Entries; }

    bool operator==(const PlistValue& other) const;

private:
    PlistType m_Type = PlistType::kNone;
    char m_TypeCode = 0;
    int64_t m_Integer = 0;
    double m_Real = 0;
    std::string m_Text;
    std::vector<PlistValue> m_Items;
    PlistEntries m_Entries;
};

// Reads a property list (XML or binary) from memory; false when the bytes are none, or nest
// deeper than kPlistMaxDepth.
constexpr int kPlistMaxDepth = 256;
bool PlistParse(const void* data, size_t size, PlistValue& out);
// Reads a property-list file; false when it is missing or not a property list.
bool PlistReadFile(const char* path, PlistValue& out);
// The value as XML property-list text; false for a value of type none (also inside).
bool PlistToXml(const PlistValue& value, std::string& out);
// Writes the value as an XML property list, atomically (WriteFileBytesAtomic).
bool PlistWriteFileAtomic(const char* path, const PlistValue& value);

// ---- Bundles and sandbox ----------------------------------------------------------------------

// A directory bundle: its folder and, when it has one, its "Info.plist".
class Bundle
{
public:
    // The app's bundle: the folder of "--host-bundle", else the executable's folder.
    static Bundle& Main();
    // Points the main bundle at another folder (null: the default one again). For tests and the
    // process entry: references from Main taken before stay valid only until this call.
    static void SetMainPath(const char* path);
    // A bundle for a folder; null when the folder is missing, and for a framework path
    // ("….framework") unless one was registered for it.
    static std::shared_ptr<Bundle> WithPath(const std::string& path);
    static void RegisterFramework(const std::string& path, std::shared_ptr<Bundle> bundle);

    explicit Bundle(std::string path);
    const std::string& GetPath() const { return m_Path; }
    // The executable: "CFBundleExecutable" of Info.plist in the folder, else the running program.
    std::string GetExecutablePath() const;
    // "CFBundleIdentifier" of Info.plist; empty when absent.
    std::string GetIdentifier() const;
    const PlistValue& GetInfo() const { return m_Info; }
    // "<folder>/<name>.<type>" (no dot for an empty type) when that file or folder exists; empty
    // otherwise.
    std::string GetPathForResource(std::string_view name, std::string_view type) const;
    // The bytes of the data asset of that name ("<folder>/DataAssets/<name>"); false when there
    // is none. Names with a ".." component or a leading '/' find nothing.
    bool ReadDataAsset(std::string_view name, std::string& out) const;
    // A framework's code: loaded until unloaded (a directory bundle has none to run).
    void Load() { m_Loaded = true; }
    void Unload() { m_Loaded = false; }
    bool IsLoaded() const { return m_Loaded; }

private:
    std::string m_Path;
    PlistValue m_Info;
    bool m_Loaded = false;
};

// The app's home ("--host-home", else HOME) and its sandbox folders; empty when there is no home.
std::string SandboxHomeFolder();
std::string SandboxDocumentsFolder();
std::string SandboxLibraryFolder();
std::string SandboxCachesFolder();
// "<home>/name", where stand-ins put what leaves the app (sent mails, exported files); empty when
// there is no home.
std::string SandboxHomeSubfolder(const char* name);

// ---- User defaults ----------------------------------------------------------------------------

// The user-defaults object: values the app wrote (persistent, in one property-list file, loaded
// on first use), the registered defaults (memory only) and the global settings ("AppleLanguages"),
// looked up in this order. Removal and writing touch the persistent layer only. Every member
// takes the object's lock.
class UserDefaults
{
public:
    // The persistent layer lives at "<home>/Library/Preferences/<bundle id>.plist".
    static UserDefaults& Standard();
    // Drops the standard object; the next use builds it anew from the bundle and the home, as a
    // restarted process would. For tests: references from Standard taken before become invalid.
    static void ResetStandard();

    UserDefaults(std::string persistentPath, std::vector<std::string> languages);

    void SetInteger(std::string_view key, int64_t value);
    void SetObject(std::string_view key, PlistValue value);
    // The first value of the key in the three layers; false when none has one.
    bool GetValue(std::string_view key, PlistValue& out);
    void RemoveObject(std::string_view key);
    // Every layer merged (persistent values win), as a dictionary.
    PlistValue GetDictionaryRepresentation();
    void RegisterDefaults(const PlistValue& dictionary);
    // Writes the persistent layer when it changed since the last write; false when writing failed.
    bool Synchronize();
    const std::string& GetPersistentPath() const { return m_Path; }
    // Once, after the persistent file was found but was no preference list: the path it was kept
    // under (the file's own path with ".corrupt" appended; the file's own path when it could not
    // be moved), the layer then starting empty. Empty otherwise, and on every later call.
    std::string TakeSetAsideFile();

private:
    void LoadLocked();

    std::mutex m_Mutex;
    std::string m_Path;
    PlistValue m_Persistent = PlistValue::Dictionary();
    PlistValue m_Registered = PlistValue::Dictionary();
    PlistValue m_Global = PlistValue::Dictionary();
    bool m_Loaded = false;
    bool m_Dirty = false;
    std::string m_SetAside;
};

// The language list a locale environment value gives: "en_US.UTF-8" gives ["en-US"]; empty for
// none, "C" and "POSIX".
std::vector<std::string> LanguagesFromLocale(const char* locale);
// The process's languages: "--host-lang" when given, else LANG.
std::vector<std::string> HostLanguages();

// ---- Device -----------------------------------------------------------------------------------

enum class DeviceIdiom : int
{
    kPhone = 0,
    kPad = 1,
};

struct DeviceInsets
{
    float top, left, bottom, right;
};

// One device the host can pretend to be.
struct DeviceProfile
{
    const char* model; // "iPhone10,3"
    const char* name;
    DeviceIdiom idiom;
    float pointsWidth, pointsHeight; // portrait
    float scale;
    int maximumFramesPerSecond;
    DeviceInsets portraitInsets;
    DeviceInsets landscapeInsets;
    bool wideGamut;
    const char* systemVersion;
};

// The profile of "--host-device", found once: see ResolveDeviceProfile.
const DeviceProfile& CurrentDeviceProfile();
// The known profile of a model, else the default profile under the given model identifier (kept
// in modelStorage); the default profile for null or "".
DeviceProfile ResolveDeviceProfile(const char* model, std::string& modelStorage);
// The known profile of a model; null when it is not known.
const DeviceProfile* FindDeviceProfile(std::string_view model);
// "iOS", the platform's system name.
const char* DeviceSystemName();
// A vendor identifier as a UUID text ("8-4-4-4-12" upper-case hex), stable for this machine and
// bundle identifier.
std::string DeviceVendorIdentifier(std::string_view bundleIdentifier);
// True when a debugger traces this process ("TracerPid" of /proc/self/status is not 0).
bool DebuggerAttached();
// The tracer's process id in a status file; 0 when none or unreadable.
int ReadTracerPid(const char* statusPath);

// ---- Files ------------------------------------------------------------------------------------

// The whole content of a file into out; false (out unchanged) when it cannot be read, is not a
// regular file or is larger than the host's limit for outside files.
bool ReadFileBytes(const char* path, std::string& out);
// Writes the bytes so that a crash leaves the old file or the new one, never a part: a temporary
// file beside it, written, flushed to disk, renamed over the path, and the folder flushed. Missing
// folders on the way are created.
bool WriteFileBytesAtomic(const char* path, const void* data, size_t size);

// The backup-exclusion attribute ("com.apple.MobileBackup", stored as "user.com.apple.MobileBackup"
// since Linux takes only user attributes): set to the one byte 1, or removed. False when the call
// failed (removing an attribute the file never had fails).
bool SetExcludedFromBackup(const char* path, bool exclude);
extern const char* const kBackupAttributeName;
