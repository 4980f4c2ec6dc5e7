/*
 * Turns particle ages, speeds and seeds into wrapped texture-sheet positions, four particles at a
 * time with SSE2, and builds the UV table of sprite mode. WriteSheetPositions clamps the settings
 * and precomputes the frame factor; RunSheetKernel then passes the arguments down a chain of
 * template dispatchers (time mode, layout, frame form, start form, row mode), so these choices are
 * made once per call and not inside the particle loop. SheetKernel at the end of the chain
 * computes the fraction of start + factor * progress and, for a single row, squeezes it into that
 * row's band. Random choices are hashed from the particle's seed, so equal seeds give equal
 * results on each call.
 */
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include <emmintrin.h>
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveForms.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Each salt gives a separate draw from the one seed a particle has, so the start frame does not
// follow the row. Changing a value changes the frames that existing seeds select, and the tests
// repeat these numbers as literals.
constexpr uint32_t kFrameOverTimeSalt = 0x13740583u;
constexpr uint32_t kStartFrameSalt = 0x56B3DBB0u;
constexpr uint32_t kRandomRowSalt = 0xAF502044u;
constexpr uint32_t kMeshIndexSalt = 0xBC524E5Fu;

using particle_simd::CurveForm;

// The values of SheetKernelArgs::layout; they must agree with the numbers listed there.
enum Layout
{
    kWholeSheet = 0,
    kSingleRow = 1,
    kSpriteList = 2,
};

inline __m128 FloatFromBits(uint32_t bits)
{
    return _mm_castsi128_ps(_mm_set1_epi32(int32_t(bits)));
}

// v - floor(v), floor being truncation towards zero less one where that lies above v.
inline __m128 Floor4(__m128 v)
{
    // The conversion goes through int32, so the result holds only while v fits that range. For v =
    // -0.25 truncation gives 0, which lies above v, so one is taken off: the floor is -1 and Wrap4
    // returns 0.75.
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    return _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, v), _mm_set1_ps(1.0f)));
}

inline __m128 Wrap4(__m128 v)
{
    return _mm_sub_ps(v, Floor4(v));
}

// One MinMaxCurve in a form fixed at compile time, with its random salt; the key-curve form uses
// the curve's own evaluation cache.
template<CurveForm Form>
struct FormEvaluator
{
    // Held by reference: the curve must outlive the evaluator, which lives for one kernel call.
    const MinMaxCurve& curve;
    TwoSegmentMinMaxCurve polynomials{};

    explicit FormEvaluator(const MinMaxCurve& c)
        : curve(c)
    {
        // Filled once per kernel call, ahead of the loop; the other forms leave the polynomials
        // zeroed and never read them.
        if constexpr (Form == CurveForm::kPolynomial || Form == CurveForm::kTwoPolynomials)
            curve.FillTwoSegment(polynomials);
    }
    // Lets callers skip hashing the seeds for forms that ignore r. A key curve counts as random
    // because it may hold a pair of curves to blend between.
    static constexpr bool kNeedsRandom = Form == CurveForm::kTwoConstants || Form == CurveForm::kTwoPolynomials || Form == CurveForm::kKeyCurve;

    __m128 operator()(__m128 t, __m128 r) const
    {
        using namespace particle_simd;
        if constexpr (Form == CurveForm::kConstant)
            return EvaluateConstant4(curve);
        else if constexpr (Form == CurveForm::kTwoConstants)
            return EvaluateTwoConstants4(curve, r);
        else if constexpr (Form == CurveForm::kPolynomial)
            return EvaluatePolynomial4(polynomials.max, t);
        else if constexpr (Form == CurveForm::kTwoPolynomials)
            return EvaluateTwoPolynomials4(polynomials, t, r);
        else
            return EvaluateKeyCurve4(curve, t, r);
    }
};

// The row's band: its start per particle (or once for the fixed row) and the height.
struct RowSetup
{
    __m128 height;
    __m128 fixedStart;
    __m128 tilesY;
    __m128 inverseMeshCount;
    int32_t rowMode;
    int32_t meshCount;

    // Divides by tilesX * tilesY, so both must be at least 1; WriteSheetPositions sees to that.
    RowSetup(const SheetKernelArgs& args)
    {
        const float x = float(args.tilesX);
        const float y = float(args.tilesY);
        // One row's share of the sheet, which is 1 / tilesY up to rounding: for 3 x 4 tiles, 1/12
        // * 3 = 0.25.
        height = _mm_set1_ps((1.0f / (x * y)) * x);
        tilesY = _mm_set1_ps(y);
        rowMode = args.rowMode;
        meshCount = args.meshCount;
        // Zero without meshes avoids a division by zero; RowStart returns before using it in that
        // case.
        inverseMeshCount = _mm_set1_ps(meshCount > 0 ? 1.0f / float(meshCount) : 0.0f);
        // Clamped here too, because a stored row index stays as read until CheckConsistency runs.
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        const int32_t row = std::clamp(args.rowIndex, 0, std::max(args.tilesY - 1, 0));
        // Row 2 of 4: 0.25 * 2 = 0.5, times 4 is 2, floored 2, times 0.25 gives a band start of
        // 0.5.
        fixedStart = _mm_mul_ps(height, Floor4(_mm_mul_ps(tilesY, _mm_mul_ps(height, _mm_set1_ps(float(row))))));
    }
};

// The mesh index of four particles: the particle's own (clamped into the mesh count) where it has
// one, else its seed's hash modulo the mesh count.
inline __m128 MeshIndexOrRandom(int32_t meshCount, const ParticleSystemParticles& p, size_t i)
{
    // Needs meshCount >= 1, since the hash is taken modulo it, and i a multiple of four for the
    // aligned load.
    alignas(16) uint32_t hashes[4];
    alignas(16) float indices[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(hashes),
                    particle_simd::SeedRandomBits4(_mm_load_si128(reinterpret_cast<const __m128i*>(&p.m_RandomSeed[i])), kMeshIndexSalt));
    for (int k = 0; k < 4; ++k)
    {
        uint32_t index = hashes[k] % uint32_t(meshCount);
        if (p.m_UsesMeshIndex)
        {
            // -1 marks a particle without an index of its own and keeps the hashed one. Other
            // values are clamped: with two meshes, 7 becomes 1 and -5 becomes 0.
            const int32_t m = p.m_MeshIndex[i + k];
            if (m != -1)
                index = uint32_t(std::min(std::max(m, 0), meshCount - 1));
        }
        indices[k] = float(index);
    }
    return _mm_load_ps(indices);
}

// The single-row band start of four particles by row mode (tested once per call, outside).
template<int32_t RowMode>
inline __m128 RowStart(const RowSetup& rows, const ParticleSystemParticles& p, size_t i, __m128i seeds)
{
    if constexpr (RowMode == 0)
        return rows.fixedStart;
    else if constexpr (RowMode == 1)
    {
        // A draw of exactly 1.0 would give row tilesY, one band past the last: clamp to the last.
        const __m128 row = _mm_min_ps(Floor4(_mm_mul_ps(rows.tilesY, particle_simd::SeedRandom01x4(seeds, kRandomRowSalt))),
                                      _mm_sub_ps(rows.tilesY, _mm_set1_ps(1.0f)));
        return _mm_mul_ps(rows.height, row);
    }
    else
    {
        // Without meshes the modulo in MeshIndexOrRandom would divide by zero, so the first row is
        // used.
        if (rows.meshCount < 1)
            return _mm_setzero_ps();
        // Spreads the mesh indices over the rows in proportion. With 3 meshes and 4 rows, indices
        // 0, 1 and 2 give 0, 1.33 and 2.67, so rows 0, 1 and 2; with more meshes than rows,
        // several meshes share a row.
        const __m128 index = MeshIndexOrRandom(rows.meshCount, p, i);
        return _mm_mul_ps(rows.height, Floor4(_mm_mul_ps(rows.tilesY, _mm_mul_ps(rows.inverseMeshCount, index))));
    }
}

// The quantity that drives the animation: the curve's value over life, a speed mapped into [0, 1],
// or the age in seconds. SheetKernel multiplies it by the frame factor, whose unit therefore
// depends on the time mode. Scale and offset matter in speed mode only.
template<int32_t TimeMode, CurveForm FrameForm>
struct Progress
{
    FormEvaluator<FrameForm> frame;
    __m128 scale, offset;
    explicit Progress(const SheetKernelArgs& args)
        : frame(*args.frameOverTime)
        , scale(_mm_set1_ps(args.speedScale))
        , offset(_mm_set1_ps(args.speedOffset))
    {
    }

    __m128 operator()(const ParticleSystemParticles& p, size_t i, __m128i seeds) const
    {
        if constexpr (TimeMode == UVModule::kLifetime)
        {
            // Ages are stored in percent; the factor turns them into the fraction of life that the
            // curve takes as its time.
            const __m128 t = _mm_mul_ps(_mm_load_ps(&p.m_AgePercent[i]), FloatFromBits(0x3C23D70Au));
            const __m128 r = FormEvaluator<FrameForm>::kNeedsRandom ? particle_simd::SeedRandom01x4(seeds, kFrameOverTimeSalt) : _mm_setzero_ps();
            return frame(t, r);
        }
        else if constexpr (TimeMode == UVModule::kSpeed)
        {
            const __m128 wx = _mm_add_ps(_mm_load_ps(&p.m_Velocity[0][i]), _mm_load_ps(&p.m_AnimatedVelocity[0][i]));
            const __m128 wy = _mm_add_ps(_mm_load_ps(&p.m_Velocity[1][i]), _mm_load_ps(&p.m_AnimatedVelocity[1][i]));
            const __m128 wz = _mm_add_ps(_mm_load_ps(&p.m_Velocity[2][i]), _mm_load_ps(&p.m_AnimatedVelocity[2][i]));
            const __m128 sq = _mm_add_ps(_mm_mul_ps(wx, wx), _mm_add_ps(_mm_mul_ps(wy, wy), _mm_mul_ps(wz, wz)));
            const __m128 three = _mm_set1_ps(3.0f), half = _mm_set1_ps(0.5f);
            // A rough estimate of 1 / sqrt(sq), refined by two Newton-Raphson steps e * (3 - e *
            // sq * e) / 2. Multiplying by sq then yields the speed without a square root
            // instruction.
            __m128 e = _mm_rsqrt_ps(sq);
            e = _mm_mul_ps(_mm_mul_ps(e, _mm_sub_ps(three, _mm_mul_ps(_mm_mul_ps(e, sq), e))), half);
            e = _mm_mul_ps(_mm_mul_ps(e, _mm_sub_ps(three, _mm_mul_ps(_mm_mul_ps(e, sq), e))), half);
            // At rest the estimate is infinite and infinity times zero is NaN, so the mask forces
            // the speed to 0 where sq is 0.
            const __m128 speed = _mm_andnot_ps(_mm_cmpeq_ps(sq, _mm_setzero_ps()), _mm_mul_ps(sq, e));
            // The maximum returns its second operand when the first is NaN, so a NaN ends up as 0
            // and not in the sheet position.
            return _mm_min_ps(_mm_max_ps(_mm_add_ps(offset, _mm_mul_ps(speed, scale)), _mm_setzero_ps()), _mm_set1_ps(1.0f));
        }
        else
        {
            // Fraction of life divided by the inverse lifetime is the age in seconds: 75 percent
            // with an inverse of 0.25 is 0.75 * 4 = 3 seconds.
            const __m128 age =
                _mm_div_ps(_mm_mul_ps(_mm_load_ps(&p.m_AgePercent[i]), FloatFromBits(0x3C23D70Au)), _mm_load_ps(&p.m_InvStartLifetime[i]));
            return _mm_max_ps(age, _mm_setzero_ps());
        }
    }
};

// RowMode counts only in the single-row layout. Across the dispatchers there are 7 pairs of time
// mode and frame form, 5 start forms, and 5 pairs of layout and row mode, so 175 instantiations;
// another template value multiplies that.
template<int32_t TimeMode, int32_t LayoutGroup, CurveForm FrameForm, CurveForm StartForm, int32_t RowMode>
void SheetKernel(const SheetKernelArgs& args)
{
    const ParticleSystemParticles& p = *args.particles;
    const size_t count = p.GetCount();
    const Progress<TimeMode, FrameForm> progress(args);
    const FormEvaluator<StartForm> start(*args.startFrame);
    const RowSetup rows(args);
    const __m128 k = _mm_set1_ps(args.frameFactor);
    const __m128 zero = _mm_setzero_ps();
    // The last block is processed whole, so out and the particle arrays need room for count
    // rounded up to four: 13 particles read and write 16 entries.
    for (size_t i = 0; i < count; i += 4)
    {
        const __m128i seeds = _mm_load_si128(reinterpret_cast<const __m128i*>(&p.m_RandomSeed[i]));
        const __m128 r = FormEvaluator<StartForm>::kNeedsRandom ? particle_simd::SeedRandom01x4(seeds, kStartFrameSalt) : zero;
        // The start curve is always read at time zero; only the random draw can make it differ
        // between particles.
        const __m128 s = start(zero, r);
        const __m128 u = Wrap4(_mm_add_ps(s, _mm_mul_ps(k, progress(p, i, seeds))));
        if constexpr (LayoutGroup == kSingleRow)
        {
            const __m128 rowStart = RowStart<RowMode>(rows, p, i, seeds);
            // Interpolates from the band's start to its end: start 0.5, height 0.25 and u = 0.5
            // give 0.625.
            _mm_storeu_ps(args.out + i, _mm_add_ps(rowStart, _mm_mul_ps(_mm_sub_ps(_mm_add_ps(rowStart, rows.height), rowStart), u)));
        }
        else
            _mm_storeu_ps(args.out + i, u);
    }
}

// Layouts without rows share row mode 0, which saves two unused kernels for each combination. A
// row mode other than fixed or random is handled as the mesh-index row.
template<int32_t TimeMode, int32_t LayoutGroup, CurveForm FrameForm, CurveForm StartForm>
void ChooseRowMode(const SheetKernelArgs& args)
{
    if constexpr (LayoutGroup != kSingleRow)
        SheetKernel<TimeMode, LayoutGroup, FrameForm, StartForm, 0>(args);
    else if (args.rowMode == UVModule::kFixedRow)
        SheetKernel<TimeMode, LayoutGroup, FrameForm, StartForm, 0>(args);
    else if (args.rowMode == UVModule::kRandomRow)
        SheetKernel<TimeMode, LayoutGroup, FrameForm, StartForm, 1>(args);
    else
        SheetKernel<TimeMode, LayoutGroup, FrameForm, StartForm, 2>(args);
}

// The start-frame dispatcher of one layout and frame form; the whole sheet and the sprite list
// fill one value when neither curve varies by particle (constant forms in lifetime mode).
template<int32_t TimeMode, int32_t LayoutGroup, CurveForm FrameForm>
void ChooseStartForm(const SheetKernelArgs& args)
{
    const CurveForm startForm = particle_simd::ChooseCurveForm(*args.startFrame);
    // Single row is excluded because its band can differ by particle even when both curves are
    // constant.
    if (TimeMode == UVModule::kLifetime && LayoutGroup != kSingleRow && FrameForm == CurveForm::kConstant && startForm == CurveForm::kConstant)
    {
        const size_t count = args.particles->GetCount();
        if (count == 0)
            return;
        const __m128 v = _mm_add_ps(_mm_set1_ps(args.startFrame->GetScalar()),
                                    _mm_mul_ps(_mm_set1_ps(args.frameFactor), _mm_set1_ps(args.frameOverTime->GetScalar())));
        const __m128 u = Wrap4(v);
        for (size_t i = 0; i < count; i += 4)
            _mm_storeu_ps(args.out + i, u);
        return;
    }
    // There is no default: a form missing here or in ChooseFrameForm would leave out unwritten, so
    // a new CurveForm needs a case in both switches.
    switch (startForm)
    {
        case CurveForm::kTwoConstants: return ChooseRowMode<TimeMode, LayoutGroup, FrameForm, CurveForm::kTwoConstants>(args);
        case CurveForm::kConstant: return ChooseRowMode<TimeMode, LayoutGroup, FrameForm, CurveForm::kConstant>(args);
        case CurveForm::kTwoPolynomials: return ChooseRowMode<TimeMode, LayoutGroup, FrameForm, CurveForm::kTwoPolynomials>(args);
        case CurveForm::kPolynomial: return ChooseRowMode<TimeMode, LayoutGroup, FrameForm, CurveForm::kPolynomial>(args);
        case CurveForm::kKeyCurve: return ChooseRowMode<TimeMode, LayoutGroup, FrameForm, CurveForm::kKeyCurve>(args);
    }
}

template<int32_t TimeMode, int32_t LayoutGroup>
void ChooseFrameForm(const SheetKernelArgs& args)
{
    // Speed and frame-rate modes never read frameOverTime: one constant member serves them.
    if constexpr (TimeMode != UVModule::kLifetime)
        return ChooseStartForm<TimeMode, LayoutGroup, CurveForm::kConstant>(args);
    else
    {
        switch (particle_simd::ChooseCurveForm(*args.frameOverTime))
        {
            case CurveForm::kTwoConstants: return ChooseStartForm<TimeMode, LayoutGroup, CurveForm::kTwoConstants>(args);
            case CurveForm::kConstant: return ChooseStartForm<TimeMode, LayoutGroup, CurveForm::kConstant>(args);
            case CurveForm::kTwoPolynomials: return ChooseStartForm<TimeMode, LayoutGroup, CurveForm::kTwoPolynomials>(args);
            case CurveForm::kPolynomial: return ChooseStartForm<TimeMode, LayoutGroup, CurveForm::kPolynomial>(args);
            case CurveForm::kKeyCurve: return ChooseStartForm<TimeMode, LayoutGroup, CurveForm::kKeyCurve>(args);
        }
    }
}

template<int32_t TimeMode>
void ChooseLayout(const SheetKernelArgs& args)
{
    if (args.layout == kSpriteList)
        ChooseFrameForm<TimeMode, kSpriteList>(args);
    else if (args.layout == kSingleRow)
        ChooseFrameForm<TimeMode, kSingleRow>(args);
    else
        ChooseFrameForm<TimeMode, kWholeSheet>(args);
}
}

// Uses the arguments as given, without the clamps of WriteSheetPositions. A time mode other than
// lifetime or speed runs as frames per second, and an unknown layout as the whole sheet.
void RunSheetKernel(int32_t timeMode, const SheetKernelArgs& args)
{
    if (timeMode == UVModule::kLifetime)
        ChooseLayout<UVModule::kLifetime>(args);
    else if (timeMode == UVModule::kSpeed)
        ChooseLayout<UVModule::kSpeed>(args);
    else
        ChooseLayout<UVModule::kFPS>(args);
}

UVModule::UVModule(MemLabelId label)
    : m_FrameOverTime(label)
    , m_StartFrame(label)
{
    // Gives the plain fields their first values, since they have no initialisers of their own.
    ResetToDefaults();
}

void UVModule::ResetToDefaults()
{
    m_Enabled = false;
    m_Mode = kGrid;
    m_TimeMode = kLifetime;
    m_FPS = 30.0f;
    // The curve ends just below 1, so with one cycle a particle finishes on the last frame and
    // does not wrap round to the first.
    m_FrameOverTime.Reset(kMinMaxCurve, kFrameLimit);
    m_StartFrame.Reset(kMinMaxConstant, 0.0f);
    m_SpeedRange = Vector2f(0.0f, 1.0f);
    m_TilesX = 1;
    m_TilesY = 1;
    m_AnimationType = 0;
    m_RowIndex = 0;
    m_Cycles = 1.0f;
    m_UVChannelMask = -1;
    m_RowMode = kRandomRow;
    m_FlipU = 0.0f;
    m_FlipV = 0.0f;
    m_Sprites.assign(1, SpriteData());
}

void UVModule::CheckConsistency()
{
    m_RowIndex = std::clamp(m_RowIndex, 0, std::max(m_TilesY - 1, 0));
}

void UVModule::WriteSheetPositions(const ParticleSystemParticles& particles, float* out, int32_t meshCount) const
{
    // The fields are public and can be set without passing through Transfer, so time mode and tile
    // counts are normalised again here.
    const int32_t timeMode = m_TimeMode == kLifetime ? kLifetime : (m_TimeMode == kSpeed ? kSpeed : kFPS);
    SheetKernelArgs args{};
    args.frameOverTime = &m_FrameOverTime;
    args.startFrame = &m_StartFrame;
    args.particles = &particles;
    args.out = out;
    args.tilesX = std::max(m_TilesX, 1);
    args.tilesY = std::max(m_TilesY, 1);
    args.rowMode = m_RowMode;
    args.rowIndex = m_RowIndex;
    args.meshCount = meshCount;
    // Sprite mode takes precedence: the animation type is looked at for a grid only.
    args.layout = m_Mode == kSprites ? kSpriteList : (m_AnimationType == 1 ? kSingleRow : kWholeSheet);
    // Sheet passes per second: 8 fps on 4 x 4 tiles is 0.5, so an age of 3 seconds gives 1.5,
    // wrapped to 0.5. Cycles play no part in this mode.
    if (timeMode == kFPS)
        args.frameFactor = m_FPS / float(int64_t(args.tilesX) * int64_t(args.tilesY)); // no overflow for huge grids
    else if (timeMode == kSpeed)
    {
        // Speed progress can reach exactly 1, which a whole number of cycles would wrap to the
        // first frame; the factor just below one keeps it on the last.
        args.frameFactor = m_Cycles * _mm_cvtss_f32(FloatFromBits(0x3F7FFFEFu));
        RangeToScaleOffset(m_SpeedRange, args.speedScale, args.speedOffset);
    }
    else
        args.frameFactor = m_Cycles;
    RunSheetKernel(timeMode, args);
}

// Unresolved sprites and sprites without a texture get no record, so the table can be shorter than
// the list and its indices need not match the list's.
void UVModule::BuildSpriteTable(const std::vector<const Sprite*>& sprites, std::vector<SpriteUVInfo>& table, int32_t& spriteTextureID) const
{
    table.clear();
    table.reserve(sprites.size());
    const Sprite* firstWithRenderData = nullptr;
    const Texture2D* firstTexture = nullptr;
    bool sameTexture = true;
    float firstWidth = 0.0f;
    for (const Sprite* sprite : sprites)
    {
        if (sprite == nullptr)
            continue;
        const SpriteRenderData& rd = sprite->GetRenderData();
        if (firstWithRenderData == nullptr)
            firstWithRenderData = sprite;
        const Texture2D* texture = rd.texture;
        if (texture == nullptr)
        {
            // A sprite without a texture counts as a mismatch, so the remaining records collapse
            // to the first one below.
            sameTexture = false;
            continue;
        }
        const float scale = rd.downscaleMultiplier;
        const float x = rd.textureRect.x * scale, y = rd.textureRect.y * scale;
        const float w = rd.textureRect.width * scale, h = rd.textureRect.height * scale;
        const float width = float(texture->GetDataWidth()), height = float(texture->GetDataHeight());
        // The first sprite with a texture is the reference for both the texture comparison and the
        // size scale.
        if (table.empty())
        {
            firstTexture = texture;
            firstWidth = sprite->m_Rect.width;
        }
        else if (texture != firstTexture)
            sameTexture = false;
        SpriteUVInfo info;
        info.uvMin = Vector2f(x / width, y / height);
        info.uvMax = Vector2f((x + w) / width, (y + h) / height);
        info.pivotOffset = Vector2f(0.5f - sprite->m_Pivot.x, 0.5f - sprite->m_Pivot.y);
        // Both axes are divided by the first width, which keeps the aspect ratio: a first sprite
        // of 32 x 16 gets (1, 0.5), a later one of 16 x 16 gets (0.5, 0.5).
        info.sizeScale = Vector2f(sprite->m_Rect.width / firstWidth, sprite->m_Rect.height / firstWidth);
        table.push_back(info);
    }
    // The table never ends up empty, so a reader can always take record 0. As only one texture ID
    // is returned, records for different textures cannot stand side by side and all become the
    // first.
    if (table.empty())
        table.push_back(SpriteUVInfo{Vector2f(0, 0), Vector2f(0, 0), Vector2f(0, 0), Vector2f(1, 1)});
    else if (table.size() > 1 && !sameTexture)
        for (SpriteUVInfo& info : table)
            info = table.front();
    // When nothing resolved the ID is left untouched; UpdateSpriteData has set it to 0 beforehand.
    if (firstWithRenderData != nullptr)
    {
        const Texture2D* texture = firstWithRenderData->GetRenderData().texture;
        spriteTextureID = texture != nullptr ? int32_t(texture->GetTextureID().m_ID) : 0;
    }
}
