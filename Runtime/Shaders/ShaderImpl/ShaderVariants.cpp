// Choosing a stage's compiled variant for a keyword set, and keeping the stages of a pass
// consistent when a variant cannot be created on the device.
#include <algorithm>
#include <bit>
#define XXH_INLINE_ALL
#include <xxhash.h>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderCompilerExtensionInterface.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"

namespace
{
constexpr uint32_t kKeywordHashSeed = 0x8f37154b;
// Counts failed lookups and restarts after a removal together, which bounds the loop in
// SelectPrograms.
constexpr int kMaxSelectFailures = 10;

// Not owned: whoever installs the extensions must clear the pointer before destroying them. Null
// means none are installed.
IShaderCompilerExtensions* s_Extensions = nullptr;

// The key that marks a free bucket in m_Cache. The map cannot store it, so a request with every
// bit set must not reach the cache.
ShaderKeywordSet AllOnes()
{
    ShaderKeywordSet set;
    for (uint64_t& word : set.m_Words)
        word = ~uint64_t(0);
    return set;
}

// Variants are usable unchecked on the null device (and without any device).
bool OnNullDevice()
{
    const GfxDevice* device = GetRealGfxDevice();
    return device == nullptr || device->GetRenderer() == kGfxRendererNull;
}

bool Contains(const std::vector<ShaderKeywordSet>& list, const ShaderKeywordSet& set)
{
    return std::find(list.begin(), list.end(), set) != list.end();
}

// Keeps the failing lists free of duplicates; callers hold the write lock of the list they pass.
void AddOnce(std::vector<ShaderKeywordSet>& list, const ShaderKeywordSet& set)
{
    if (!Contains(list, set))
        list.push_back(set);
}
}

IShaderCompilerExtensions* GetShaderCompilerExtensions()
{
    return s_Extensions;
}

void SetShaderCompilerExtensions(IShaderCompilerExtensions* extensions)
{
    s_Extensions = extensions;
}

size_t ShaderKeywordSetHash::operator()(const ShaderKeywordSet& set) const
{
    return XXH32(set.m_Words, sizeof(set.m_Words), kKeywordHashSeed);
}

// The empty key has to be set before the map's first lookup or insertion. The count only reserves
// room, with a negative one taken as 0; AddVariant does the filling.
ShaderProgram::ShaderProgram(int32_t variantCount, int32_t stage, int32_t gpuProgramID)
    : m_GpuProgramID(gpuProgramID)
    , m_Stage(stage)
{
    m_Cache.set_empty_key(AllOnes());
    m_SubPrograms.reserve(size_t(std::max(variantCount, 0)));
    m_VariantKeywords.reserve(size_t(std::max(variantCount, 0)));
}

ShaderProgram::~ShaderProgram()
{
    for (ShaderSubProgram* subProgram : m_SubPrograms)
        delete subProgram;
}

void ShaderProgram::Release()
{
    if (--m_References == 0)
        delete this;
}

// Takes ownership, and may delete the variant at once, so the caller must not rely on the pointer
// afterwards. A variant whose GPU program does not exist yet is accepted; FindVariant creates it
// on first choice.
void ShaderProgram::AddVariant(ShaderSubProgram* subProgram)
{
    // Set before the validity check, so a program whose variants were all rejected still counts as
    // having been given some.
    m_HasVariants = true;
    if (subProgram->GetGpuProgram() != nullptr && !subProgram->IsGpuProgramValid() && !OnNullDevice())
    {
        AddFailingKeywords(subProgram->GetKeywords());
        delete subProgram;
        return;
    }
    const ShaderKeywordSet& keywords = subProgram->GetKeywords();
    // Global keywords 5 to 7: the shadow keywords.
    if (keywords.IsEnabled(5) || keywords.IsEnabled(6) || keywords.IsEnabled(7))
        m_UsesShadowKeywords = true;
    m_SubPrograms.push_back(subProgram);
    // The two vectors run in parallel: FindBestMatch scans the keywords and FindVariant uses the
    // resulting index on the variants, so both must change together.
    m_VariantKeywords.push_back(keywords);
}

// One point for each shared keyword, minus 16 for each one the variant has but the request lacks.
// For request {1, 2}, variant {1} scores 1 and {1, 2, 3} scores 2 - 16 = -14. Requested keywords
// the variant lacks cost nothing.
int32_t ShaderProgram::Score(const ShaderKeywordSet& variant, const ShaderKeywordSet& requested)
{
    int32_t score = 0;
    for (int i = 0; i < ShaderKeywordSet::kWordCount; ++i)
        score += std::popcount(variant.m_Words[i] & requested.m_Words[i]) - 16 * std::popcount(variant.m_Words[i] & ~requested.m_Words[i]);
    return score;
}

// Returns an index into both vectors, or -1 when there are no variants or all of them are marked
// failing.
int32_t ShaderProgram::FindBestMatch(const ShaderKeywordSet& requested)
{
    ReadWriteSpinLockReadScope lock(m_FailingLock);
    int32_t best = -1;
    int32_t bestScore = 0;
    for (size_t i = 0; i < m_VariantKeywords.size(); ++i)
    {
        if (Contains(m_FailingKeywords, m_VariantKeywords[i]))
            continue;
        const int32_t score = Score(m_VariantKeywords[i], requested);
        // The strict comparison leaves a tie with the earlier variant. Testing for -1 lets the
        // first candidate in even with a negative score, so a poor match still beats none.
        if (best == -1 || score > bestScore)
        {
            best = int32_t(i);
            bestScore = score;
        }
    }
    return best;
}

// Null with a usable status means the stage is unused; null with kShaderVariantNone means no
// candidate is left. A variant returned with kShaderVariantNone failed to be created, and
// failedSet then holds its keywords.
ShaderSubProgram* ShaderProgram::FindVariant(const ShaderKeywordSet& requested, ShaderKeywordSet& failedSet, bool& hasFailedSet, int32_t& status)
{
    status = kShaderVariantUsable;
    hasFailedSet = false;
    if (m_GpuProgramID == -1 && m_SubPrograms.empty())
        return nullptr;
    // A request holding a keyword that an extension handling this stage reserved: a cached variant
    // without any reserved keyword is chosen again, as the extension's variants may have come since.
    IShaderCompilerExtensions* extensions = s_Extensions;
    const bool extensionRequest = extensions != nullptr && extensions->IsAnyReservedKeywordEnabled(requested) && extensions->HandlesStage(m_Stage);
    const auto cached = m_Cache.find(requested);
    // A hit skips the scoring and the failing list, so variants added or sets marked later do not
    // change the answer until ResetCache runs, apart from the extension case.
    if (cached != m_Cache.end() && (!extensionRequest || extensions->IsAnyReservedKeywordEnabled(cached->second->GetKeywords())))
        return cached->second;
    const int32_t best = FindBestMatch(requested);
    if (best < 0)
    {
        status = kShaderVariantNone;
        return nullptr;
    }
    ShaderSubProgram* match = m_SubPrograms[size_t(best)];
    // FindBestMatch has released its read lock by now, which matters because the failure path
    // below takes the same lock for writing.
    match->CreateGpuProgramNow();
    if (match->IsGpuProgramValid() || OnNullDevice())
    {
        // Reached only with an accepted variant, so failed ones stay out of the cache. For an
        // extension request this may replace an older entry.
        m_Cache[requested] = match;
        return match;
    }
    AddFailingKeywords(requested);
    // Marking the variant's own set makes FindBestMatch pass over it, so the next lookup falls
    // through to the next best variant instead of trying this one again.
    AddFailingKeywords(match->GetKeywords());
    failedSet = match->GetKeywords();
    hasFailedSet = true;
    status = kShaderVariantNone;
    return match;
}

void ShaderProgram::AddFailingKeywords(const ShaderKeywordSet& keywords)
{
    m_FailingLock.WriteLock();
    AddOnce(m_FailingKeywords, keywords);
    m_FailingLock.WriteUnlock();
}

bool ShaderProgram::IsFailing(const ShaderKeywordSet& keywords)
{
    ReadWriteSpinLockReadScope lock(m_FailingLock);
    return Contains(m_FailingKeywords, keywords);
}

// Hands out a copy made under the lock, so the caller can walk it without holding the lock.
std::vector<ShaderKeywordSet> ShaderProgram::GetFailingKeywords()
{
    ReadWriteSpinLockReadScope lock(m_FailingLock);
    return m_FailingKeywords;
}

// An empty cache of the start size, 32 buckets (the map's own clear would leave 4).
void ShaderProgram::ResetCache()
{
    VariantCache empty;
    // The new map needs its own empty key before the swap; the old entries go away with the local
    // map.
    empty.set_empty_key(AllOnes());
    m_Cache.swap(empty);
}

void ShaderProgram::RemoveVariantsWithKeywords(const std::vector<ShaderKeywordSet>& sets)
{
    // The cache holds plain pointers to the variants, so it is emptied before any of them is
    // deleted.
    ResetCache();
    size_t kept = 0;
    for (size_t i = 0; i < m_SubPrograms.size(); ++i)
    {
        if (Contains(sets, m_VariantKeywords[i]))
        {
            delete m_SubPrograms[i];
            continue;
        }
        // Survivors move down in their old order, which the tie rule of FindBestMatch depends on.
        // Removing {1} from {}, {1}, {2} leaves {}, {2}.
        m_SubPrograms[kept] = m_SubPrograms[i];
        m_VariantKeywords[kept] = m_VariantKeywords[i];
        ++kept;
    }
    m_SubPrograms.resize(kept);
    m_VariantKeywords.resize(kept);
}

// Merges the failing sets of all stages into the pass's list, then drops matching variants from
// each stage. Returns whether a match was found, which tells SelectPrograms to choose again.
bool ShaderPass::RemoveConflictingVariants()
{
    m_FailingLock.WriteLock();
    for (ShaderProgram* program : m_Programs)
        if (program != nullptr)
            for (const ShaderKeywordSet& set : program->GetFailingKeywords())
                AddOnce(m_FailingKeywords, set);
    // Working on a copy lets the lock go before the variants are scanned and deleted.
    const std::vector<ShaderKeywordSet> failing = m_FailingKeywords;
    m_FailingLock.WriteUnlock();

    // Looks before removing: without a match the stages keep their caches.
    bool conflict = false;
    for (ShaderProgram* program : m_Programs)
        if (program != nullptr)
            for (ShaderSubProgram* variant : program->GetSubPrograms())
                conflict = conflict || Contains(failing, variant->GetKeywords());
    if (!conflict)
        return false;
    for (ShaderProgram* program : m_Programs)
        if (program != nullptr)
        {
            // Each stage gets the same list, so a set that failed in the vertex stage also
            // disappears from the fragment stage.
            program->RemoveVariantsWithKeywords(failing);
            if (program->GetSubPrograms().empty())
                m_VariantFailure = true;
        }
    return true;
}

// Chooses one variant per stage and starts over after each failure. Say both stages have {} and
// {1}, and vertex {1} is broken. Request {1} fails once, the second round picks {} twice, the
// removal drops {1} from both stages, and a third round finds no conflict and ends.
ShaderSelectResult ShaderPass::SelectPrograms(Shader* owner, const ShaderKeywordSet& keywords, ShaderSubProgram* out[kStageSlots])
{
    int failures = 0;
    bool restarted = false;
    bool persistent = false;
    int stage = 0;
    while (stage < kStageSlots)
    {
        out[stage] = nullptr;
        ShaderProgram* program = m_Programs[stage];
        if (program != nullptr)
        {
            ShaderKeywordSet failedSet;
            bool hasFailedSet = false;
            int32_t status = kShaderVariantUsable;
            out[stage] = program->FindVariant(keywords, failedSet, hasFailedSet, status);
            if (status == kShaderVariantNone)
            {
                // All stages learn of the failure, so that in the next round none of them newly
                // picks a set another stage cannot provide.
                for (ShaderProgram* each : m_Programs)
                    if (each != nullptr)
                    {
                        each->AddFailingKeywords(keywords);
                        if (hasFailedSet)
                            each->AddFailingKeywords(failedSet);
                    }
                std::fill(out, out + kStageSlots, nullptr);
                restarted = true;
                if (++failures >= kMaxSelectFailures)
                {
                    persistent = true;
                    break;
                }
                stage = 0;
                continue;
            }
        }
        ++stage;
        // A full round has succeeded after an earlier failure; the choice stands only if no stage
        // still holds a failing set.
        if (stage == kStageSlots && restarted && !persistent)
        {
            if (!RemoveConflictingVariants())
            {
                // Nothing is left to remove, so the choice is kept unless the pass is marked as
                // having lost all variants of a stage.
                persistent = m_VariantFailure;
                break;
            }
            // The removal may have deleted the variants just chosen, so the pointers are dropped
            // before the next round.
            std::fill(out, out + kStageSlots, nullptr);
            if (++failures >= kMaxSelectFailures)
            {
                persistent = true;
                break;
            }
            stage = 0;
        }
    }
    if (persistent)
    {
        std::fill(out, out + kStageSlots, nullptr);
        Shader::ScheduleRecheck(owner);
        return kShaderSelectSkip;
    }
    if (out[kShaderStageVertex] != nullptr)
        return kShaderSelectUse;
    const ShaderSubProgram* fragment = out[kShaderStageFragment];
    // Without a vertex variant, a fragment program of kind 6 is not used. A first-round result
    // gives the error shader; after a restart the pass is skipped and the shader is scheduled for
    // a recheck.
    if (fragment != nullptr && fragment->GetGpuProgram() != nullptr && fragment->GetGpuProgram()->m_ProgramKind == 6)
    {
        if (!restarted)
            return kShaderSelectErrorShader;
        Shader::ScheduleRecheck(owner);
        return kShaderSelectSkip;
    }
    // Also the result for a pass without any programs, so callers must expect null entries in out.
    return kShaderSelectUse;
}
