#pragma once
// The main module: always enabled (every transfer sets `enabled` before transferring it, so it is
// written as enabled). Its start-value settings arrive with the start values; what it holds here
// is the inherit velocity that data of its version 1 kept, which the module block's tolerant read
// turns into the inherit-velocity module.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class InitialModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "InitialModule";
    static constexpr int32_t kSerializedVersion = 3;

    explicit InitialModule(MemLabelId label);
    void ResetToDefaults() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kSerializedVersion);
        m_Enabled = true;
        TransferEnabled(transfer);
        if constexpr (requires { transfer.IsVersionAtMost(1); })
        {
            if (transfer.IsVersionAtMost(1))
                transfer.Transfer(m_LegacyInheritVelocity, "inheritVelocity");
        }
    }

    // Only read from old data.
    float m_LegacyInheritVelocity;
};
