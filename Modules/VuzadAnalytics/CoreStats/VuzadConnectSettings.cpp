/*
 * Sets the defaults of the connected services' settings, keeps the analytics and purchasing
 * switches consistent, and finds the settings object through the manager table. The constructor
 * hands each sub-settings object a pointer to its owner, and SetEnabled reaches the other service
 * through it; without an owner it just stores the value. The legacy user-id lookup stands apart:
 * it reads a file in the persistent data folder and uses the player settings for the path alone.
 */
#include "Modules/VuzadAnalytics/CoreStats/VuzadConnectSettings.h"
#include <cstring>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

VZ_DEFINE_OBJECT_CLASS(VuzadConnectSettings)
VZ_IMPLEMENT_OBJECT_SERIALIZE(VuzadConnectSettings)

void CrashReportingSettings::ResetToDefaults()
{
    m_Enabled = false;
    m_LogBufferSize = 10;
}

void VuzadPurchasingSettings::ResetToDefaults()
{
    m_Enabled = false;
    m_TestMode = false;
}

void VuzadPurchasingSettings::SetEnabled(bool enabled)
{
    BaseConnectSettings::SetEnabled(enabled);
    // The check follows the stored state, not a change, so enabling purchasing again also brings
    // back analytics that was switched off quietly. The calls cannot go round in circles:
    // analytics acts on purchasing when it is off, and here it has just been turned on.
    if (m_Enabled && m_Owner != nullptr && !m_Owner->m_VuzadAnalyticsSettings.IsEnabled())
        m_Owner->m_VuzadAnalyticsSettings.SetEnabled(true);
}

void VuzadAnalyticsSettings::ResetToDefaults()
{
    m_Enabled = false;
    m_TestMode = false;
    m_InitializeOnStartup = true;
}

void VuzadAnalyticsSettings::SetEnabled(bool enabled)
{
    BaseConnectSettings::SetEnabled(enabled);
    if (!m_Enabled && m_Owner != nullptr && m_Owner->m_VuzadPurchasingSettings.IsEnabled())
        m_Owner->m_VuzadPurchasingSettings.SetEnabled(false);
}

void VuzadAdsSettings::ResetToDefaults()
{
    m_Enabled = false;
    m_InitializeOnStartup = true;
    m_TestMode = false;
    m_GameId.clear();
}

void PerformanceReportingSettings::ResetToDefaults()
{
    m_Enabled = false;
}

VuzadConnectSettings::VuzadConnectSettings(MemLabelId label)
    : GlobalGameManager(label)
    , m_SubSettings{
          &m_CrashReportingSettings, &m_VuzadPurchasingSettings, &m_VuzadAnalyticsSettings, &m_VuzadAdsSettings, &m_PerformanceReportingSettings}
{
    for (BaseConnectSettings* settings : m_SubSettings)
        settings->SetOwner(this);
}

void VuzadConnectSettings::Reset()
{
    Super::Reset();
    m_Enabled = false;
    m_TestMode = false;
    m_TestInitMode = 0;
    for (BaseConnectSettings* settings : m_SubSettings)
        settings->ResetToDefaults();
}

void VuzadConnectSettings::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<VuzadConnectSettings>(row, false));
}

VuzadConnectSettings* GetVuzadConnectSettingsPtr()
{
    Object* manager = GetManagerFromTable(kVuzadConnectSettingsSlot);
    // The table hands out a plain Object, so the class is checked before the cast; another class
    // in the slot gives null.
    return manager != nullptr && manager->Is<VuzadConnectSettings>() ? static_cast<VuzadConnectSettings*>(manager) : nullptr;
}

namespace
{
// The whole "values" file of the folder; false when it cannot be opened.
bool ReadValuesFile(const core::string& folder, core::string& text)
{
    FileAccessor file;
    if (!file.OpenPath((folder + "/values").c_str(), kFileRead))
        return false;
    text.clear();
    char buffer[4096];
    uint64_t read = 0;
    // A failed read ends the loop just as the end of the file does, and the bytes gathered so far
    // are kept.
    while (file.Read(sizeof(buffer), buffer, read) && read != 0)
        text.append(buffer, size_t(read));
    file.Close();
    return true;
}
}

core::string ReadLegacyCloudUserId()
{
    const core::string data = GetPersistentDataPath();
    PlayerSettings* settings = GetPlayerSettings();
    const core::string project = settings != nullptr ? settings->cloudProjectId : core::string();
    core::string text;
    // The second folder is tried when the first file cannot be opened. A first file that opens but
    // holds no id ends the lookup with an empty result.
    if (!ReadValuesFile(data + "/Vuzad/" + project + "/Analytics", text) && !ReadValuesFile(data + "/Vuzad/" + project + "/Cloud/Analytics", text))
        return core::string();
    // This is a plain text search, so the key must be stored without spaces around the colon. In
    // {"x":1,"userid":"abc123","y":2} the key starts at 7 and is 10 long, so the value runs from
    // 17 up to the quote at 23.
    static const char kKey[] = "\"userid\":\"";
    const size_t start = text.find(kKey);
    if (start == core::string::npos)
        return core::string();
    const size_t valueStart = start + std::strlen(kKey);
    const size_t end = text.find('"', valueStart);
    if (end == core::string::npos)
        return core::string();
    return text.substr(valueStart, end - valueStart);
}
