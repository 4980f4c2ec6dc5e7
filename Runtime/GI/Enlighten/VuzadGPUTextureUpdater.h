#pragma once
// The texture updater the GI kit writes one output of one system through: it points the kit at
// the system's rectangle in the CPU pixels of an atlas texture, so the solver writes its output
// straight into the engine's texture memory. It does no GPU work itself: the runtime manager
// uploads the atlas textures its systems mark dirty. Its state never changes after creation, so
// any thread may call it.
#include <cstdint>
#include "Platform/GIKit/GIKit.h"

// The kit's format codes of the outputs: irradiance 11 when the irradiance texture format is 22
// (shared-exponent floats), otherwise 3; directionality always 3.
int32_t GetGIOutputFormatCode(int32_t outputIndex, int32_t irradianceTextureFormat);

class VuzadGPUTextureUpdater final : public Enlighten::IGpuTextureUpdater
{
public:
    // Made through the kit's allocation hook ("VuzadGPUTextureUpdater"); null when that fails. The
    // 64-bit system word, the colour space and the output index are kept with it.
    static VuzadGPUTextureUpdater* Create(int32_t formatCode, int32_t rowPitch, uint64_t systemWord, void* texels, int32_t colorSpace,
                                          int32_t outputIndex);

    void Release() override;
    void* GetDataPointer(int32_t) override { return m_Texels; }
    int32_t GetRowPitch() const override { return m_RowPitch; }
    int32_t GetSlicePitch() const override { return 0; }
    int32_t GetCount() const override { return 1; }
    void OnOutputWritten() override {}
    void OnHook1() override {}
    void OnOutputFlagged() override {}
    void OnHook2() override {}
    bool IsFormatCompatible(int32_t formatCode) const override { return formatCode == m_FormatCode; }

    int32_t GetFormatCode() const { return m_FormatCode; }
    int32_t GetOutputIndex() const { return m_OutputIndex; }

private:
    VuzadGPUTextureUpdater() = default;
    ~VuzadGPUTextureUpdater() override = default;

    int32_t m_FormatCode = 0;
    int32_t m_RowPitch = 0;
    void* m_Texels = nullptr;
    uint64_t m_SystemWord = 0;
    int32_t m_ColorSpace = 0;
    int32_t m_OutputIndex = 0;
};

// The kit's handle of one output texture: it carries the updater and releases it with itself.
class VuzadGPUTexture final : public Enlighten::IGpuTexture
{
public:
    // Null when the updater is null or the allocation ("VuzadGPUTexture") fails.
    static VuzadGPUTexture* Create(VuzadGPUTextureUpdater* updater);

    void Release() override;
    Enlighten::IGpuTextureUpdater* GetTextureUpdater() override { return m_Updater; }

private:
    VuzadGPUTexture() = default;
    ~VuzadGPUTexture() override = default;

    VuzadGPUTextureUpdater* m_Updater = nullptr;
};
