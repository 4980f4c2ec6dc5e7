// The shader-wide choices made after loading: which subshader serves each rendering path, the
// render queue and flags; and dropping the passes and subshaders the device cannot run.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderConstruction.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// The light modes this unit tests for (1-3 are the vertex-lit modes, 8 the shadow caster).
constexpr int32_t kLightModeAlways = 0, kLightModeForwardBase = 4, kLightModeForwardAdd = 5, kLightModeUnknown = 13;
// Bits of m_PassFlags, which AnalyzeTags rebuilds from the pass tags. The second one, on a forward
// base pass, makes SubShader::PostLoad set m_ForwardBaseOnlyDirectional.
constexpr uint32_t kPassFlagSoftVegetation = 1, kPassFlagOnlyDirectional = 2;
// Paths 0 to 5 each get a slot in subShaderPerPath. Bit 6 of a path mask lies outside that range,
// so ShaderImpl::PostLoad does not select by it.
constexpr int kPathCount = 6;
// Applies to shaders whose own maximumLOD is -1; at INT_MAX no subshader exceeds it.
int32_t s_GlobalMaximumLOD = INT_MAX;

// One row of the table below, which is indexed by m_LightMode.
struct LightModePath
{
    // A shift count from 0 to 6, not a mask.
    int32_t bit;
    // False keeps the mode out of m_PathMask and removedPaths, but RemoveUnsupportedPasses still
    // compares the row's bit when it looks for passes to drop along with another.
    bool counted;
};
// Rendering-path bit of each light mode, and whether the subshader's path mask counts it.
constexpr LightModePath kLightModePaths[kPassLightModeCount] = {{6, false},
                                                                {0, true},
                                                                {1, true},
                                                                {1, true},
                                                                {2, true},
                                                                {2, true},
                                                                {3, true},
                                                                {3, true},
                                                                {6, true},
                                                                {6, false},
                                                                {4, true},
                                                                {6, false},
                                                                {5, true},
                                                                {6, false},
                                                                {6, false}};

// The mode must be a valid table index, which AnalyzeTags provides. Mode 5 gives 1 << 2 = 4; mode
// 0 is not counted and gives 0.
uint32_t CountedPathBit(int32_t mode)
{
    return kLightModePaths[mode].counted ? 1u << kLightModePaths[mode].bit : 0u;
}

core::string Upper(const core::string& text)
{
    core::string upper(text);
    // toupper takes only unsigned char values or EOF, so a byte above 127 needs the cast where
    // char is signed.
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Parses the tag's queue; logs an undefined one and answers false.
bool ReadQueueTag(int32_t value, const char* shaderName, int32_t& queue)
{
    const core::string text = GetShaderTagName(value);
    if (ParseShaderQueue(text.c_str(), queue))
        return true;
    VZ_REPORT(kModeError, "Shader %s uses undefined Queue: '%s'", shaderName != nullptr ? shaderName : "Unknown", text.c_str());
    return false;
}

// Judges a colour and alpha operation pair by number: 3 and 4 need min/max blending, 5 to 20 are
// refused, and 21 to 35 need advanced blending with the same operation on both sides. With
// hasBlendAdvanced, 21 and 21 pass while 21 and 0 fail.
bool BlendOpSupported(int32_t colorOp, int32_t alphaOp)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    for (int32_t op : {colorOp, alphaOp})
    {
        if ((op == 3 || op == 4) && !caps.gles.hasBlendMinMax)
            return false;
        // No device here offers logic operations.
        if (op >= 5 && op <= 20)
            return false;
    }
    if (colorOp >= 21 && colorOp <= 35 && (alphaOp != colorOp || !caps.gles.hasBlendAdvanced))
        return false;
    // Catches the reverse mix, such as colour 0 with alpha 21, which the test above misses because
    // it looks only at an advanced colour operation.
    return !(alphaOp >= 21 && alphaOp <= 35 && alphaOp != colorOp);
}

// Prints the prefix and the text as two console messages. A format with a single %s may leave
// passName null, since surplus arguments are ignored; text beyond 1023 characters is cut.
void PrintShaderWarning(const char* format, const char* shaderName, const char* passName = nullptr)
{
    PrintConsoleMessage("WARNING: Shader ");
    char line[1024];
    std::snprintf(line, sizeof(line), format, shaderName, passName);
    // The finished line goes through "%s" so that a percent sign in a shader or pass name is not
    // read as a format.
    PrintConsoleMessage("%s", line);
}
}

int32_t GetGlobalMaximumLOD()
{
    return s_GlobalMaximumLOD;
}

// Only stores the limit. ShaderImpl::PostLoad reads it when it runs, so the subshaders a shader
// has already chosen stay until its next PostLoad.
void SetGlobalMaximumLOD(int32_t lod)
{
    s_GlobalMaximumLOD = lod;
}

// Accepts a queue name in any case, alone or followed by a decimal offset: "overlay+5" gives 4000
// + 5 = 4005. The text must not be null, and queue is written only on success.
bool ParseShaderQueue(const char* text, int32_t& queue)
{
    static const struct
    {
        const char* name;
        int32_t queue;
    } kQueues[] = {{"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
    const core::string upper = Upper(text);
    for (const auto& entry : kQueues)
    {
        const size_t length = std::strlen(entry.name);
        if (upper.size() < length || std::strncmp(upper.c_str(), entry.name, length) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = entry.queue;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        const long offset = std::strtol(rest, &end, 10);
        // strtol leaves end at rest when it finds no digits, so "Geometryx" is refused rather than
        // read as offset 0. Text after the digits is not checked.
        if (end != rest)
        {
            queue = entry.queue + int32_t(offset);
            return true;
        }
    }
    return false;
}

// Rebuilds m_LightMode and m_PassFlags from the tags, so it can run again after they change.
// SubShader::PostLoad and RemoveUnsupportedPasses both call it before they read either field.
void ShaderPass::AnalyzeTags()
{
    const ShaderTagIDs& ids = GetShaderTagIDs();
    const int32_t lightMode = GetTag(ids.lightMode);
    m_LightMode = kLightModeAlways;
    if (lightMode != 0)
    {
        // A pass without the tag stays at mode 0; one with a tag the table does not list keeps
        // mode 13.
        m_LightMode = kLightModeUnknown;
        // The index found here also selects the row of kLightModePaths, so the two tables must
        // keep the same order.
        for (int32_t mode = 0; mode < kPassLightModeCount; ++mode)
            if (kPassLightModeTagIDs[mode] == lightMode)
                m_LightMode = mode;
    }
    m_PassFlags = 0;
    // The search is for a substring, so the option is found among others in the same tag text.
    if (const int32_t options = GetTag(ids.requireOptions))
        if (Upper(GetShaderTagName(options)).find("SOFTVEGETATION") != core::string::npos)
            m_PassFlags |= kPassFlagSoftVegetation;
    if (const int32_t flags = GetTag(ids.passFlags))
        if (Upper(GetShaderTagName(flags)).find("ONLYDIRECTIONAL") != core::string::npos)
            m_PassFlags |= kPassFlagOnlyDirectional;
}

// Tells whether the device can run the pass. Grab passes need no programs and are accepted at
// once; a missing vertex or fragment program prints a warning, while the other refusals are
// silent.
bool ShaderPass::IsSupported(const char* shaderName) const
{
    if (m_Kind == kShaderPassGrab)
        return true;
    if (m_Kind != kShaderPassNormal)
        return false;
    if (m_Programs[kShaderStageVertex] == nullptr)
    {
        PrintShaderWarning("Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName, m_Name.c_str());
        return false;
    }
    if (m_Programs[kShaderStageFragment] == nullptr)
    {
        PrintShaderWarning("Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName, m_Name.c_str());
        return false;
    }
    if (m_VariantFailure)
        return false;
    if (m_State.rtSeparateBlend && !GetGraphicsCaps().hasSeparateMRTBlend)
        return false;
    const int targets = m_State.rtSeparateBlend ? 8 : 1;
    // This looks at the stored literals, not at the sheets, so an operation that a material
    // property supplies is not evaluated here.
    for (int i = 0; i < targets; ++i)
        if (!BlendOpSupported(int32_t(m_State.rtBlend[i].blendOp.value), int32_t(m_State.rtBlend[i].blendOpAlpha.value)))
            return false;
    return true;
}

// The first entry wins when a tag is repeated. 0 means the tag is absent, so callers can use the
// result as a condition.
int32_t SubShader::GetTag(int32_t name) const
{
    for (const auto& [tag, value] : m_Tags)
        if (tag == name)
            return value;
    return 0;
}

// Derives the path mask, pass flags, shadow caster index and queue from the passes and tags.
// ShaderImpl::PostLoad calls it on each subshader before it compares their masks.
void SubShader::PostLoad(const char* shaderName)
{
    const ShaderTagIDs& ids = GetShaderTagIDs();
    m_PathMask = 0;
    m_HasForwardAddPass = m_ForwardBaseOnlyDirectional = m_ForwardAddShadowSupport = m_LitPaths = false;
    bool hasAlwaysPass = false;
    for (ShaderPass* pass : m_Passes)
    {
        pass->AnalyzeTags();
        const int32_t mode = pass->m_LightMode;
        m_PathMask |= CountedPathBit(mode);
        const int32_t bit = kLightModePaths[mode].bit;
        // Paths 0, 2 and 3 count as lit; a subshader with only modes 2 and 3, which map to path 1,
        // does not.
        m_LitPaths = m_LitPaths || (kLightModePaths[mode].counted && (bit == 0 || bit == 2 || bit == 3));
        hasAlwaysPass = hasAlwaysPass || mode == kLightModeAlways;
        if (mode == kLightModeForwardBase && (pass->m_PassFlags & kPassFlagOnlyDirectional) != 0)
            m_ForwardBaseOnlyDirectional = true;
        if (mode == kLightModeForwardAdd)
        {
            m_HasForwardAddPass = true;
            // Either the pass tag or one program that uses shadow keywords is enough.
            bool shadows = pass->GetTag(ids.shadowSupport) != 0;
            for (int stage = 0; stage < ShaderPass::kStageSlots; ++stage)
                shadows = shadows || (pass->GetProgram(stage) != nullptr && pass->GetProgram(stage)->UsesShadowKeywords());
            m_ForwardAddShadowSupport = m_ForwardAddShadowSupport || shadows;
        }
    }
    // 5 is bits 0 and 2, so a subshader with only untagged passes serves paths 0 and 2. Any
    // counted pass, even a shadow caster with bit 6, makes the mask nonzero and prevents this.
    if (m_PathMask == 0 && hasAlwaysPass)
        m_PathMask = 5;
    // The first shadow caster wins. This is an index into m_Passes, so it must be found again when
    // passes are removed.
    m_ShadowCasterPass = -1;
    for (size_t i = 0; i < m_Passes.size() && m_ShadowCasterPass == -1; ++i)
        if (m_Passes[i]->GetTag(ids.lightMode) == ids.shadowCaster)
            m_ShadowCasterPass = int32_t(i);
    // Without the zero check, an absent tag would match a trueValue that has not been set.
    if (GetTag(ids.forceNoShadowCasting) == ids.trueValue && ids.trueValue != 0)
        m_CastsShadows = false;
    // -1 stands for no queue of its own; GetSubShaderQueue then answers the shader's renderQueue.
    m_Queue = -1;
    if (const int32_t queue = GetTag(ids.queue))
        if (!ReadQueueTag(queue, shaderName, m_Queue))
            m_Queue = -1;
}

// Drops the passes the device cannot run, then the passes that share a path or light mode with
// them, so that no path is left half served. False means the whole subshader is unusable, and the
// caller must take it out.
bool SubShader::RemoveUnsupportedPasses(const char* shaderName)
{
    const ShaderTagIDs& ids = GetShaderTagIDs();
    std::vector<int32_t> removedModes;
    uint32_t removedPaths = 0;
    bool supported = !m_Passes.empty();
    for (size_t i = 0; supported && i < m_Passes.size();)
    {
        ShaderPass* pass = m_Passes[i];
        pass->AnalyzeTags();
        if (pass->IsSupported(shaderName))
        {
            ++i;
            continue;
        }
        // This tests the tag itself, not m_LightMode: a missing light mode rejects the subshader,
        // while an unlisted one only loses its pass.
        const int32_t lightMode = pass->GetTag(ids.lightMode);
        if (lightMode == 0 || lightMode == ids.vertex || lightMode == ids.vertexLM || lightMode == ids.vertexLMRGBM)
            return false;
        removedModes.push_back(pass->m_LightMode);
        removedPaths |= CountedPathBit(pass->m_LightMode);
        // Gives up the subshader's reference before the pointer is erased. i stays put because the
        // next pass moves into this slot.
        pass->Release();
        m_Passes.erase(m_Passes.begin() + ptrdiff_t(i));
    }
    if (!removedModes.empty() && !m_Passes.empty())
    {
        // If FORWARDADD failed, removedPaths is 1 << 2 = 4, so FORWARDBASE with bit 2 goes too,
        // while a shadow caster with bit 6 stays. remove_if calls the predicate once per pass, so
        // each dropped pass is released once.
        m_Passes.erase(std::remove_if(m_Passes.begin(),
                                      m_Passes.end(),
                                      [&](ShaderPass* pass) {
                                          const int32_t mode = pass->m_LightMode;
                                          const bool remove = (removedPaths & (1u << kLightModePaths[mode].bit)) != 0 ||
                                                              std::find(removedModes.begin(), removedModes.end(), mode) != removedModes.end();
                                          if (remove)
                                              pass->Release();
                                          return remove;
                                      }),
                       m_Passes.end());
        // The removals shifted the pass indices, so the table is rebuilt before the shadow caster
        // is looked up in it.
        BuildPassTypeTable(*this);
        // The table is indexed by tag ID minus 1; an ID of 0 gives -1 and fails the range check.
        const int32_t shadowIndex = ids.shadowCaster - 1;
        m_ShadowCasterPass = shadowIndex >= 0 && size_t(shadowIndex) < m_PassTypeTable.size() ? m_PassTypeTable[size_t(shadowIndex)] : -1;
    }
    // A grab pass left on its own counts as no pass at all, so the subshader is rejected below.
    if (m_Passes.size() == 1 && m_Passes[0]->m_Kind == kShaderPassGrab)
    {
        m_Passes[0]->Release();
        m_Passes.clear();
    }
    if (supported && !m_Passes.empty())
        return true;
    PrintShaderWarning("Unsupported: '%s' - All passes removed\n", shaderName);
    PrintConsoleMessage("WARNING: Shader ");
    PrintConsoleMessage("Did you use #pragma only_renderers and omit this platform?\n");
    return false;
}

// Shares the passes with the source instead of copying them. The path mask, queue and lit flags
// are not carried over, so the clone needs its own PostLoad before a path can be chosen from it.
SubShader* SubShader::Clone() const
{
    SubShader* clone = new SubShader();
    for (ShaderPass* pass : m_Passes)
    {
        // AddPass takes over a reference, so the clone needs one of its own beside the source's.
        pass->AddReference();
        clone->AddPass(pass);
    }
    clone->m_Tags = m_Tags;
    clone->m_LOD = m_LOD;
    clone->m_PassTypeTable = m_PassTypeTable;
    clone->m_CastsShadows = m_CastsShadows;
    clone->m_ShadowCasterPass = m_ShadowCasterPass;
    clone->m_PerMaterialCompatibility = m_PerMaterialCompatibility;
    clone->m_FromFallback = true;
    return clone;
}

// Prepares every subshader, picks one per rendering path, then takes the queue, projector and
// batching settings from the active one. The owner may be null; messages then say "Unknown".
void ShaderImpl::PostLoad(const Shader* owner)
{
    const char* shaderName = owner != nullptr ? owner->GetMessageName() : nullptr;
    const ShaderTagIDs& ids = GetShaderTagIDs();
    litPaths = false;
    for (SubShader* subShader : subShaders)
    {
        subShader->PostLoad(shaderName);
        litPaths = litPaths || subShader->m_LitPaths;
    }
    const int32_t limit = maximumLOD == -1 ? GetGlobalMaximumLOD() : maximumLOD;
    // The lowest usable subshader, whatever paths it serves; it becomes the active one.
    int32_t first = -1;
    for (int path = 0; path < kPathCount; ++path)
    {
        subShaderPerPath[path] = -1;
        for (size_t i = 0; i < subShaders.size(); ++i)
        {
            const SubShader& subShader = *subShaders[i];
            // No render pipeline is ever named here: a subshader that asks for one is skipped.
            if (subShader.GetPassCount() == 0 || subShader.m_LOD > limit || subShader.GetTag(ids.renderPipeline) != 0)
                continue;
            if (first == -1)
                first = int32_t(i);
            if ((subShader.m_PathMask & (1u << path)) != 0)
            {
                subShaderPerPath[path] = int32_t(i);
                break;
            }
        }
        // Lower paths are already settled here. If path 0 took subshader 0 and path 2 found
        // subshader 1, path 2 is reset to -1, because an earlier subshader takes precedence. Path
        // 1 is exempt from the reset but can still cause one for a higher path.
        if (path != 1 && subShaderPerPath[path] != -1)
            for (int lower = 0; lower < path; ++lower)
                if (subShaderPerPath[lower] != -1 && subShaderPerPath[lower] < subShaderPerPath[path])
                    subShaderPerPath[path] = -1;
    }
    // Falls back to 0 when no subshader is usable; the size check below covers an empty list.
    activeSubShader = first == -1 ? 0 : first;
    // The defaults are set before the early return, so a shader without subshaders has them too.
    renderQueue = 2000;
    ignoreProjector = false;
    batching = 0;
    if (size_t(activeSubShader) >= subShaders.size())
        return;
    const SubShader& active = *subShaders[size_t(activeSubShader)];
    if (const int32_t queue = active.GetTag(ids.queue))
        if (!ReadQueueTag(queue, shaderName, renderQueue))
            renderQueue = 2000;
    ignoreProjector = active.GetTag(ids.ignoreProjector) == ids.trueValue && ids.trueValue != 0;
    const int32_t disableBatching = active.GetTag(ids.disableBatching);
    // 1 when the tag is true, 2 when it is LOD fading, otherwise 0.
    batching = disableBatching != 0 && disableBatching == ids.trueValue ? 1 : disableBatching != 0 && disableBatching == ids.lodFading ? 2 : 0;
}

// Moves unusable subshaders to removedSubShaders without deleting them. Indices such as
// activeSubShader are not adjusted, so PostLoad has to run afterwards for them to fit.
void ShaderImpl::RemoveUnsupportedSubShaders()
{
    const char* shaderName = name.c_str();
    // Going backwards means an erase shifts only entries already visited.
    for (size_t i = subShaders.size(); i-- > 0;)
        if (!subShaders[i]->RemoveUnsupportedPasses(shaderName))
        {
            removedSubShaders.push_back(subShaders[i]);
            subShaders.erase(subShaders.begin() + ptrdiff_t(i));
            if (i < subShaderPassCounts.size())
                subShaderPassCounts.erase(subShaderPassCounts.begin() + ptrdiff_t(i));
        }
    // Subshaders that stay may have lost passes, so all the counts are taken again.
    subShaderPassCounts.clear();
    for (const SubShader* subShader : subShaders)
        subShaderPassCounts.push_back(subShader->GetPassCount());
}

// Runs the removal itself, then deletes what it and earlier removals set aside; pointers to those
// subshaders are invalid afterwards.
void ShaderImpl::FreeRemovedSubShaders()
{
    RemoveUnsupportedSubShaders();
    for (SubShader* subShader : removedSubShaders)
        delete subShader;
    removedSubShaders.clear();
}

// With activeOnly, just the active subshader answers, and an index out of range gives 0. Otherwise
// the first subshader with a nonzero value answers.
int32_t ShaderImpl::GetTag(int32_t tag, bool activeOnly) const
{
    if (activeOnly)
        return size_t(activeSubShader) < subShaders.size() ? subShaders[size_t(activeSubShader)]->GetTag(tag) : 0;
    for (const SubShader* subShader : subShaders)
        if (const int32_t value = subShader->GetTag(tag))
            return value;
    return 0;
}

// An index out of range, or a subshader without a valid queue tag, gets the shader's renderQueue.
int32_t ShaderImpl::GetSubShaderQueue(int32_t index) const
{
    if (index < 0 || size_t(index) >= subShaders.size() || subShaders[size_t(index)]->m_Queue == -1)
        return renderQueue;
    return subShaders[size_t(index)]->m_Queue;
}
