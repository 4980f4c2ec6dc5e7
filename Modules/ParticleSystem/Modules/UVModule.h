#pragma once
// The texture-sheet animation module: every particle's position in a sheet of tilesX × tilesY
// frames (or in a list of sprites on one texture), a float in [0, 1) from which the renderer
// picks the frame. The position advances over the particle's life, with its speed or at a fixed
// frame rate, from a start frame; single-row animation keeps it inside one row (fixed, random per
// particle or by mesh index). The sheet positions are written where the renderer prepares the
// particles; the module's curves are not to be evaluated on two threads at once.
#include <algorithm>
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

class ParticleSystemParticles;
class Sprite;

struct SpriteData
{
    static constexpr const char* kSerializedTypeName = "SpriteData";
    PPtr<Sprite> sprite;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sprite, "sprite");
    }
};

// One record of the sprite table the renderer reads in sprite mode.
struct SpriteUVInfo
{
    Vector2f uvMin;
    Vector2f uvMax;
    Vector2f pivotOffset; // (0.5, 0.5) minus the sprite's normalised pivot
    Vector2f sizeScale;   // the sprite's rectangle relative to the first sprite's width
};

class UVModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "UVModule";
    static constexpr int32_t kSerializedVersion = 2;
    static constexpr float kFrameLimit = 0.9999f;
    static constexpr float kRateLimit = 100000.0f;

    enum Mode : int32_t
    {
        kGrid = 0,
        kSprites = 1,
    };
    enum TimeMode : int32_t
    {
        kLifetime = 0,
        kSpeed = 1,
        kFPS = 2,
    };
    enum RowMode : int32_t
    {
        kFixedRow = 0,
        kRandomRow = 1,
        kMeshIndexRow = 2,
    };

    explicit UVModule(MemLabelId label);
    void ResetToDefaults() override;
    // rowIndex into [0, tilesY - 1].
    void CheckConsistency();

    // One sheet position per particle for all particles (whole blocks of four) into out, by
    // the time mode, the layout and the curve forms; meshCount is the renderer's mesh count
    // (read by the mesh-index row).
    void WriteSheetPositions(const ParticleSystemParticles& particles, float* out, int32_t meshCount) const;

    // The sprite table of sprite mode from the sprite list, and the texture ID of the first
    // sprite's texture (0 when disabled, in grid mode or without one). resolve maps an instance
    // ID to a Sprite or null.
    template<typename Resolve>
    void UpdateSpriteData(Resolve resolve, std::vector<SpriteUVInfo>& table, int32_t& spriteTextureID) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t m_Mode;
    int32_t m_TimeMode;
    float m_FPS;
    MinMaxCurve m_FrameOverTime;
    MinMaxCurve m_StartFrame;
    Vector2f m_SpeedRange;
    int32_t m_TilesX;
    int32_t m_TilesY;
    int32_t m_AnimationType;
    int32_t m_RowIndex;
    float m_Cycles;
    int32_t m_UVChannelMask;
    int32_t m_RowMode;
    float m_FlipU;
    float m_FlipV;
    std::vector<SpriteData> m_Sprites;

private:
    // The table from resolved sprites (null where unresolved), see UpdateSpriteData.
    void BuildSpriteTable(const std::vector<const Sprite*>& sprites, std::vector<SpriteUVInfo>& table, int32_t& spriteTextureID) const;
};

// The texture-sheet kernels' entry for one time mode, layout and pair of curve forms, with the
// frame factor already computed: the whole family, reachable for tests and benchmarks.
struct SheetKernelArgs
{
    const MinMaxCurve* frameOverTime;
    const MinMaxCurve* startFrame;
    const ParticleSystemParticles* particles;
    float* out;
    float frameFactor;
    float speedScale;
    float speedOffset;
    int32_t layout; // 0 whole sheet, 1 single row, 2 sprite list
    int32_t rowMode;
    int32_t tilesX;
    int32_t tilesY;
    int32_t rowIndex;
    int32_t meshCount;
};
void RunSheetKernel(int32_t timeMode, const SheetKernelArgs& args);

template<typename Resolve>
void UVModule::UpdateSpriteData(Resolve resolve, std::vector<SpriteUVInfo>& table, int32_t& spriteTextureID) const
{
    spriteTextureID = 0;
    if (!m_Enabled || m_Mode != kSprites)
        return;
    std::vector<const Sprite*> sprites;
    sprites.reserve(m_Sprites.size());
    for (const SpriteData& entry : m_Sprites)
        sprites.push_back(resolve(entry.sprite.GetInstanceID()));
    BuildSpriteTable(sprites, table, spriteTextureID);
}

template<typename TransferFunction>
void UVModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    TransferEnabled(transfer);
    transfer.Transfer(m_Mode, "mode");
    m_Mode = m_Mode > 0 ? 1 : 0;
    transfer.Transfer(m_TimeMode, "timeMode");
    m_TimeMode = std::clamp(m_TimeMode, 0, 2);
    transfer.Transfer(m_FPS, "fps");
    m_FPS = m_FPS >= 0.0001f ? std::min(m_FPS, kRateLimit) : 0.0001f;
    transfer.Transfer(m_FrameOverTime, "frameOverTime");
    ClampCurve(m_FrameOverTime, 0.0f, kFrameLimit);
    m_FrameOverTime.RebuildTwoSegment();
    transfer.Transfer(m_StartFrame, "startFrame");
    ClampCurve(m_StartFrame, 0.0f, kFrameLimit);
    m_StartFrame.RebuildTwoSegment();
    transfer.Transfer(m_SpeedRange, "speedRange");
    m_SpeedRange.x = std::max(m_SpeedRange.x, 0.0f);
    m_SpeedRange.y = std::max(m_SpeedRange.y, 0.0f);
    transfer.Transfer(m_TilesX, "tilesX");
    m_TilesX = std::max(m_TilesX, 1);
    transfer.Transfer(m_TilesY, "tilesY");
    m_TilesY = std::max(m_TilesY, 1);
    transfer.Transfer(m_AnimationType, "animationType");
    m_AnimationType = m_AnimationType > 0 ? 1 : 0;
    transfer.Transfer(m_RowIndex, "rowIndex");
    transfer.Transfer(m_Cycles, "cycles");
    m_Cycles = m_Cycles >= 0.0001f ? std::min(m_Cycles, kRateLimit) : 0.0001f;
    transfer.Transfer(m_UVChannelMask, "uvChannelMask");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (transfer.IsVersionAtMost(1))
        {
            // Older data kept a "randomRow" switch instead of the row mode.
            bool randomRow = true;
            transfer.Transfer(randomRow, "randomRow");
            m_RowMode = randomRow ? kRandomRow : kFixedRow;
        }
        else
            transfer.Transfer(m_RowMode, "rowMode");
    }
    else
        transfer.Transfer(m_RowMode, "rowMode");
    m_RowMode = std::clamp(m_RowMode, 0, 2);
    transfer.Transfer(m_Sprites, "sprites");
    transfer.Align();
    transfer.Transfer(m_FlipU, "flipU");
    transfer.Transfer(m_FlipV, "flipV");
}
