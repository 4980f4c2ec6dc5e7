#pragma once
// The project-wide settings of the connected services (manager slot 17): the switches and
// addresses of analytics, crash reporting, purchasing, ads and performance reporting, loaded with
// the player's settings. Off unless the content turns it on. Main thread.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

class VuzadConnectSettings;

// One service's settings: its switch and its owner, set when it joins the owner's list.
class BaseConnectSettings
{
public:
    virtual ~BaseConnectSettings() = default;
    virtual void SetOwner(VuzadConnectSettings* owner) { m_Owner = owner; }
    virtual void ResetToDefaults() = 0;
    virtual void Unused() {}
    // Stores a changed value; the analytics and purchasing settings then keep each other in line.
    virtual void SetEnabled(bool enabled)
    {
        if (m_Enabled != enabled)
            m_Enabled = enabled;
    }
    // Stores a changed value, nothing else.
    virtual void SetEnabledQuietly(bool enabled)
    {
        if (m_Enabled != enabled)
            m_Enabled = enabled;
    }
    virtual void StoreEnabled(bool enabled) { m_Enabled = enabled; }

    bool IsEnabled() const { return m_Enabled; }
    VuzadConnectSettings* GetOwner() const { return m_Owner; }

    bool m_Enabled = false;

protected:
    VuzadConnectSettings* m_Owner = nullptr;
};

class CrashReportingSettings : public BaseConnectSettings
{
public:
    static constexpr const char* kSerializedTypeName = "CrashReportingSettings";
    // The switch and the log buffer; the address stays.
    void ResetToDefaults() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_EventUrl, "m_EventUrl");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_LogBufferSize, "m_LogBufferSize");
        transfer.Align();
    }

    core::string m_EventUrl;
    uint32_t m_LogBufferSize = 10;
};

class VuzadPurchasingSettings : public BaseConnectSettings
{
public:
    static constexpr const char* kSerializedTypeName = "VuzadPurchasingSettings";
    void ResetToDefaults() override;
    // Enabling purchasing enables analytics, which it needs.
    void SetEnabled(bool enabled) override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_TestMode, "m_TestMode");
        transfer.Align();
    }

    bool m_TestMode = false;
};

class VuzadAnalyticsSettings : public BaseConnectSettings
{
public:
    static constexpr const char* kSerializedTypeName = "VuzadAnalyticsSettings";
    void ResetToDefaults() override;
    // Disabling analytics disables purchasing, which needs it.
    void SetEnabled(bool enabled) override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_TestMode, "m_TestMode");
        transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
        transfer.Align();
    }

    bool m_TestMode = false;
    bool m_InitializeOnStartup = true;
};

class VuzadAdsSettings : public BaseConnectSettings
{
public:
    static constexpr const char* kSerializedTypeName = "VuzadAdsSettings";
    void ResetToDefaults() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(m_TestMode, "m_TestMode");
        transfer.Align();
        transfer.Transfer(m_GameId, "m_GameId");
    }

    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_GameId;
};

class PerformanceReportingSettings : public BaseConnectSettings
{
public:
    static constexpr const char* kSerializedTypeName = "PerformanceReportingSettings";
    void ResetToDefaults() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }
};

class VuzadConnectSettings : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(VuzadConnectSettings, GlobalGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kSubSettingsCount = 5;

    explicit VuzadConnectSettings(MemLabelId label);

    // The object's switches off and every sub-settings object at its defaults; the addresses stay.
    void Reset() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    CrashReportingSettings m_CrashReportingSettings;
    VuzadPurchasingSettings m_VuzadPurchasingSettings;
    VuzadAnalyticsSettings m_VuzadAnalyticsSettings;
    VuzadAdsSettings m_VuzadAdsSettings;
    PerformanceReportingSettings m_PerformanceReportingSettings;
    // The five above, in that order.
    BaseConnectSettings* m_SubSettings[kSubSettingsCount];
    bool m_Enabled = false;
    bool m_TestMode = false;
    core::string m_EventOldUrl;
    core::string m_EventUrl;
    core::string m_ConfigUrl;
    int32_t m_TestInitMode = 0;
};

template<typename TransferFunction>
void VuzadConnectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_EventOldUrl, "m_EventOldUrl");
    transfer.Transfer(m_EventUrl, "m_EventUrl");
    transfer.Transfer(m_ConfigUrl, "m_ConfigUrl");
    transfer.Transfer(m_TestInitMode, "m_TestInitMode");
    transfer.Align();
    transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
    transfer.Transfer(m_VuzadPurchasingSettings, "VuzadPurchasingSettings");
    transfer.Transfer(m_VuzadAnalyticsSettings, "VuzadAnalyticsSettings");
    transfer.Transfer(m_VuzadAdsSettings, "VuzadAdsSettings");
    transfer.Transfer(m_PerformanceReportingSettings, "PerformanceReportingSettings");
}

// The settings of manager slot 17; null when the player has none.
VuzadConnectSettings* GetVuzadConnectSettingsPtr();

// The user id an earlier version left in "values" of the analytics folders under the persistent
// data folder ("Vuzad/<cloud project id>/Analytics", else ".../Cloud/Analytics"): the text
// after "userid":" up to the next double quote; empty when any of it is missing.
core::string ReadLegacyCloudUserId();
