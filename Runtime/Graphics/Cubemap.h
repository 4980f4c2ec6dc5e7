#pragma once
// A texture of six square faces sampled as a cube map: six images of one 2D pixel store, each
// with its own mip chain, uploaded through the device's cube path with clamped addressing. The
// source-texture references it was made from are kept and stored, never read.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/dynamic_array.h"

class Cubemap : public Texture2D
{
    VZ_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    VZ_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kFaceCount = 6;

    explicit Cubemap(MemLabelId label);
    ~Cubemap() override;

    int32_t GetGLDepth() const override { return kFaceCount; }
    int32_t GetDimension() const override { return 4; }
    void UploadTexture() override;
    void RebuildMipMap() override;
    void FillAsyncUploadDesc(AsyncTextureUploadJob& job, int32_t levelsToSkip) override;

    // Square faces of the graphics format; bit 0 of the flags asks for a mip chain. True on success.
    using Texture2D::InitTexture;
    bool InitTexture(int32_t width, int32_t height, uint32_t graphicsFormat, uint32_t flags, int32_t mipCount, void* nativeTexture = nullptr);

    const dynamic_array<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }
    dynamic_array<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    dynamic_array<PPtr<Texture2D>> m_SourceTextures{kMemTexture};
};
