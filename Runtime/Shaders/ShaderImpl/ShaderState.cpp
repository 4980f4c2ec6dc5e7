/*
 * Turns a pass's render state values, each a literal or the name of a float property, into device
 * blend, depth, raster and stencil states. EvaluateShaderState resolves the values against the
 * material and global sheets and clamps them into descriptions, from which
 * CreateShaderDeviceStates has the device make the states. A pass keeps such states under a
 * caller's key, and ApplyDeviceStates fetches them, puts overrides on top and sets them on the
 * device. CollectStatePropertyNames has to run before states are fetched, because it decides
 * whether the cached ones may be used.
 */
#include "Runtime/Shaders/ShaderImpl/ShaderState.h"
#include <algorithm>
#include <cmath>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/PassApplication.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Leaves value untouched when the sheet has no such float, so lookups in two sheets can be
// chained.
bool FindFloat(const ShaderPropertySheet& sheet, int32_t name, float& value)
{
    const int32_t index = sheet.FindPropertyIndex(name, kShaderPropertyFloat);
    if (index < 0)
        return false;
    value = sheet.GetFloatByIndex(index);
    return true;
}

// Truncates toward zero, then clamps.
int32_t ToClamped(float value, int32_t low, int32_t high)
{
    // Only NaN differs from itself. It would pass through clamp, and converting it to an integer
    // is undefined, so it becomes the low bound.
    if (!(value == value))
        return low;
    // double holds both int32 limits exactly; as a float, INT32_MAX would round up to 2147483648
    // and overflow the cast.
    const double truncated = std::trunc(double(value));
    return int32_t(std::clamp(truncated, double(low), double(high)));
}

// Saturates at the int32 limits; NaN gives INT32_MIN.
int32_t ToInt(float value)
{
    return ToClamped(value, INT32_MIN, INT32_MAX);
}

// A set that names a property counts as specified even if it evaluates to the defaults. A set of
// literals does not count when comp is 8 and the three operations are 0.
bool IsSpecified(const ShaderPassState::Stencil& set)
{
    const ShaderStateValue* values[] = {&set.comp, &set.pass, &set.fail, &set.zFail};
    for (const ShaderStateValue* value : values)
        if (value->property != -1)
            return true;
    return !(set.comp.value == 8.0f && set.pass.value == 0.0f && set.fail.value == 0.0f && set.zFail.value == 0.0f);
}

// Holds references, so it must not outlive the two sheets.
struct Evaluator
{
    const ShaderPropertySheet& material;
    const ShaderPropertySheet& global;
    float operator()(const ShaderStateValue& value) const { return EvaluateShaderStateValue(value, material, global); }
};

// An unspecified set leaves the face at its defaults. One specified face is enough to enable the
// stencil test for the whole description.
void WriteFace(const Evaluator& eval, const ShaderPassState::Stencil& set, StencilStateDesc::Face& face, StencilStateDesc& stencil)
{
    if (!IsSpecified(set))
        return;
    face.func = uint8_t(ToClamped(eval(set.comp), 0, 8));
    face.pass = uint8_t(ToClamped(eval(set.pass), 0, 7));
    face.fail = uint8_t(ToClamped(eval(set.fail), 0, 7));
    face.depthFail = uint8_t(ToClamped(eval(set.zFail), 0, 7));
    stencil.enabled = 1;
}

// The values the key and the property list cover, in stored order.
template<typename Visit>
void ForEachStateValue(const ShaderPassState& state, Visit visit)
{
    // Without separate blending only target 0 is in use, so the other seven are not visited.
    const int targets = state.rtSeparateBlend ? 8 : 1;
    for (int i = 0; i < targets; ++i)
    {
        const ShaderPassState::Blend& blend = state.rtBlend[i];
        for (const ShaderStateValue* value :
             {&blend.srcBlend, &blend.destBlend, &blend.srcBlendAlpha, &blend.destBlendAlpha, &blend.blendOp, &blend.blendOpAlpha, &blend.colMask})
            visit(*value);
    }
    for (const ShaderStateValue* value : {&state.alphaToMask,
                                          &state.zWrite,
                                          &state.zTest,
                                          &state.culling,
                                          &state.offsetUnits,
                                          &state.offsetFactor,
                                          &state.zClip,
                                          &state.stencilReadMask,
                                          &state.stencilWriteMask})
        visit(*value);
    // stencilRef is not visited: it is not part of the state objects, and ApplyDeviceStates
    // evaluates it on each call.
    for (const ShaderPassState::Stencil* set : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
        for (const ShaderStateValue* value : {&set->comp, &set->pass, &set->fail, &set->zFail})
            visit(*value);
}
}

// A literal is returned as it is. A named property is looked up in the material first, then
// globally; when both lack it the result is 0, and the stored literal is not used.
float EvaluateShaderStateValue(const ShaderStateValue& value, const ShaderPropertySheet& material, const ShaderPropertySheet& global)
{
    if (value.property == -1)
        return value.value;
    float result = 0.0f;
    if (FindFloat(material, value.property, result) || FindFloat(global, value.property, result))
        return result;
    return 0.0f;
}

void EvaluateShaderState(const ShaderPassState& state, const ShaderPropertySheet& material, const ShaderPropertySheet& global, ShaderStateDescs& out)
{
    const Evaluator eval{material, global};
    // Starting from defaults lets a caller reuse out, and gives unused targets and unspecified
    // stencil faces defined values.
    out = ShaderStateDescs();
    const int targets = state.rtSeparateBlend ? 8 : 1;
    for (int i = 0; i < targets; ++i)
    {
        const ShaderPassState::Blend& from = state.rtBlend[i];
        BlendStateDesc::Target& to = out.blend.targets[i];
        to.srcColor = uint8_t(ToClamped(eval(from.srcBlend), 0, 10));
        to.dstColor = uint8_t(ToClamped(eval(from.destBlend), 0, 10));
        to.srcAlpha = uint8_t(ToClamped(eval(from.srcBlendAlpha), 0, 10));
        to.dstAlpha = uint8_t(ToClamped(eval(from.destBlendAlpha), 0, 10));
        to.colorOp = uint8_t(ToClamped(eval(from.blendOp), 0, 35));
        to.alphaOp = uint8_t(ToClamped(eval(from.blendOpAlpha), 0, 35));
        to.writeMask = uint8_t(ToClamped(eval(from.colMask), 0, 15));
    }
    out.blend.separateTargets = state.rtSeparateBlend ? 1 : 0;
    out.blend.alphaToCoverage = eval(state.alphaToMask) != 0.0f ? 1 : 0;

    out.depth.depthWrite = eval(state.zWrite) != 0.0f ? 1 : 0;
    out.depth.depthFunc = uint8_t(ToClamped(eval(state.zTest), 0, 8));

    out.raster.cullMode = ToClamped(eval(state.culling), 0, 2);
    out.raster.depthBias = ToInt(eval(state.offsetUnits));
    out.raster.slopeDepthBias = eval(state.offsetFactor);
    // The value is truncated before the test, so 0.5 turns depth clipping off, whereas 0.5 in
    // zWrite above turns depth writing on.
    out.raster.depthClip = ToInt(eval(state.zClip)) > 0 ? 1 : 0;

    // The cast keeps the low 8 bits instead of clamping, so -1 gives 255 and 256 gives 0.
    out.stencil.readMask = uint8_t(ToInt(eval(state.stencilReadMask)));
    out.stencil.writeMask = uint8_t(ToInt(eval(state.stencilWriteMask)));
    constexpr int32_t kCullOff = 0, kCullFront = 1, kCullBack = 2;
    const int32_t cull = out.raster.cullMode;
    const bool both = IsSpecified(state.stencilOp);
    // The shared set replaces a face's own set only where that face is not culled. With cull mode
    // 2 the front uses stencilOp while the back keeps stencilOpBack; with mode 0 both use
    // stencilOp.
    const ShaderPassState::Stencil& front = both && (cull == kCullOff || cull == kCullBack) ? state.stencilOp : state.stencilOpFront;
    const ShaderPassState::Stencil& back = both && (cull == kCullOff || cull == kCullFront) ? state.stencilOp : state.stencilOpBack;
    WriteFace(eval, front, out.stencil.front, out.stencil);
    WriteFace(eval, back, out.stencil.back, out.stencil);
}

// Evaluates and creates on every call. The key is not set here; AddCachedStates fills it in for
// the records it stores.
ShaderDeviceStates CreateShaderDeviceStates(GfxDevice& device, const ShaderPassState& state, const ShaderPropertySheet& material,
                                            const ShaderPropertySheet& global)
{
    ShaderStateDescs descs;
    EvaluateShaderState(state, material, global, descs);
    ShaderDeviceStates states;
    states.blend = device.CreateBlendState(descs.blend);
    states.depth = device.CreateDepthState(descs.depth);
    states.raster = device.CreateRasterState(descs.raster);
    states.stencil = device.CreateStencilState(descs.stencil);
    return states;
}

// Rebuilds names and usesGlobals for one pass, but only adds to shaderWide, so several passes can
// gather their names there without duplicates.
void CollectShaderStatePropertyNames(const ShaderPassState& state, const ShaderPropertySheet& defaults, std::vector<int32_t>& names,
                                     bool& usesGlobals, std::vector<int32_t>& shaderWide)
{
    names.clear();
    usesGlobals = false;
    ForEachStateValue(state, [&](const ShaderStateValue& value) {
        // Literals and names from kBuiltinVectorBits upwards are left out, and they do not set
        // usesGlobals either.
        if (value.property == -1 || uint32_t(value.property) >= FastPropertyName::kBuiltinVectorBits)
            return;
        if (std::find(names.begin(), names.end(), value.property) == names.end())
            names.push_back(value.property);
        // A property missing from the defaults may be supplied by the global sheet, whose changes
        // the cached states would not follow.
        if (!defaults.HasProperty(value.property))
            usesGlobals = true;
    });
    for (int32_t name : names)
        if (std::find(shaderWide.begin(), shaderWide.end(), name) == shaderWide.end())
            shaderWide.push_back(name);
}

// Answers false and creates nothing when the key is already stored, so the first states made for a
// key stay.
bool ShaderPass::AddCachedStates(GfxDevice& device, uint32_t key, const ShaderPropertySheet& material, const ShaderPropertySheet& global)
{
    for (const ShaderDeviceStates& record : m_CachedStates)
        if (record.key == key)
            return false;
    m_CachedStates.push_back(CreateShaderDeviceStates(device, m_State, material, global));
    m_CachedStates.back().key = key;
    return true;
}

ShaderDeviceStates ShaderPass::GetDeviceStates(GfxDevice& device, uint32_t key, const ShaderPropertySheet& material,
                                               const ShaderPropertySheet& global)
{
    // States that depend on global values are made anew each time, as are those of a pass with
    // nothing cached yet.
    if (m_StateUsesGlobals || m_CachedStates.empty())
        return CreateShaderDeviceStates(device, m_State, material, global);
    for (const ShaderDeviceStates& record : m_CachedStates)
        if (record.key == key)
            return record;
    // An unknown key gets the first record added, so the order of AddCachedStates calls matters.
    return m_CachedStates.front();
}

// Overrides replace whole state objects by flag: 1 blend, 2 raster, 4 depth, 8 stencil. The pass's
// own states are fetched first, even if all four are replaced.
void ShaderPass::ApplyDeviceStates(GfxDevice& device, uint32_t key, const ShaderPropertySheet& material, const ShaderPropertySheet& global,
                                   bool applyStencilState, const ShaderStateOverride* overrides)
{
    ShaderDeviceStates states = GetDeviceStates(device, key, material, global);
    int32_t stencilRef = ToInt(EvaluateShaderStateValue(m_State.stencilRef, material, global));
    if (overrides != nullptr)
    {
        if (overrides->flags & 1)
            states.blend = const_cast<DeviceBlendState*>(overrides->blend);
        if (overrides->flags & 2)
            states.raster = const_cast<DeviceRasterState*>(overrides->raster);
        if (overrides->flags & 4)
            states.depth = const_cast<DeviceDepthState*>(overrides->depth);
        if (overrides->flags & 8)
        {
            states.stencil = const_cast<DeviceStencilState*>(overrides->stencil);
            // The reference has to change together with the stencil state, or the override would
            // be tested against the pass's value.
            stencilRef = overrides->stencilRef;
        }
    }
    device.SetBlendState(states.blend);
    device.SetDepthState(states.depth);
    device.SetRasterState(states.raster);
    // Without the stencil state only the reference is handed on, and the device's current stencil
    // state is not set here.
    if (applyStencilState)
        device.SetStencilState(states.stencil, stencilRef);
    else
        device.SetGlobalStencilRefBits(stencilRef);
}

// Fills the pass's property names and m_StateUsesGlobals, which GetDeviceStates relies on. It has
// to run again if the state's properties or the defaults change.
void ShaderPass::CollectStatePropertyNames(const ShaderPropertySheet& defaults, std::vector<int32_t>& shaderWide)
{
    CollectShaderStatePropertyNames(m_State, defaults, m_StatePropertyNames, m_StateUsesGlobals, shaderWide);
}
