// Render-state evaluation: truncation and clamping into the device records, the stencil faces,
// per-key caching against re-evaluation for undeclared properties, and the material state key.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/ShaderState.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The -1 sits where a property index would be, so evaluation takes the stored float and consults
// neither sheet.
ShaderStateValue Constant(float value)
{
    return {value, -1};
}

// Evaluation looks the property up by this index; the stored 0 plays no part once an index is set.
ShaderStateValue Named(const char* name)
{
    return {0.0f, FastPropertyName(name).index};
}

// Keeps the blend records it is asked to create.
class BlendCapturingDevice : public RecordingGfxDevice
{
public:
    // Keeps the record before forwarding, so the length of blends counts creations and tells a
    // state made anew from one taken from the cache.
    DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override
    {
        blends.push_back(desc);
        return RecordingGfxDevice::CreateBlendState(desc);
    }
    std::vector<BlendStateDesc> blends;
};
}

// Each row feeds three floats through the evaluation and compares the integers that reach the
// raster, blend and stencil records.
TEST(ShaderState, ValuesAreTruncatedAndClamped)
{
    struct Case
    {
        float culling, writeMask, readMask;
        int32_t cull;
        uint8_t mask, read;
    };
    // Culling 5.7 truncates to 5 and is clamped to 2, while -3 becomes 0. A write mask of 255 is
    // cut to 15 and -1 to 0. The read mask keeps its low eight bits instead: 300 - 256 = 44.
    const Case cases[] = {{5.7f, 255.0f, 300.0f, 2, 15, 44}, {-3.0f, -1.0f, 255.0f, 0, 0, 255}, {1.9f, 7.9f, 15.0f, 1, 7, 15}};
    ShaderPropertySheet empty;
    for (const Case& c : cases)
    {
        ShaderPassState state;
        state.culling = Constant(c.culling);
        state.rtBlend[0].colMask = Constant(c.writeMask);
        state.stencilReadMask = Constant(c.readMask);
        ShaderStateDescs descs;
        EvaluateShaderState(state, empty, empty, descs);
        EXPECT_EQ(descs.raster.cullMode, c.cull) << c.culling;
        EXPECT_EQ(descs.blend.targets[0].writeMask, c.mask) << c.writeMask;
        EXPECT_EQ(descs.stencil.readMask, c.read) << c.readMask;
    }
}

// All eight targets get the same non-default values, so a target that still shows defaults
// afterwards was left out of the evaluation.
TEST(ShaderState, WithoutSeparateBlendingOnlyTheFirstTargetIsEvaluated)
{
    ShaderPassState state;
    for (ShaderPassState::Blend& blend : state.rtBlend)
    {
        blend.srcBlend = Constant(5);
        blend.colMask = Constant(3);
    }
    ShaderPropertySheet empty;
    ShaderStateDescs descs;
    EvaluateShaderState(state, empty, empty, descs);
    const BlendStateDesc::Target defaults;
    EXPECT_EQ(descs.blend.targets[0].srcColor, 5);
    for (int i = 1; i < 8; ++i)
    {
        EXPECT_EQ(descs.blend.targets[i].srcColor, defaults.srcColor);
        EXPECT_EQ(descs.blend.targets[i].writeMask, defaults.writeMask);
    }
    // The same record is evaluated again with the flag on; target 7, the last one, now carries the
    // value too.
    state.rtSeparateBlend = true;
    EvaluateShaderState(state, empty, empty, descs);
    EXPECT_EQ(descs.blend.targets[7].srcColor, 5);
    EXPECT_EQ(descs.blend.separateTargets, 1);
}

// The front and back faces hold function 8 with three zero operations, which counts as
// unspecified. The both-faces setting, function 3 with pass operation 2, can therefore take over
// one of them.
TEST(ShaderState, BothFacesStencilReplacesTheFaceThatIsNotCulled)
{
    ShaderPassState state;
    state.stencilOp = {Constant(3), Constant(2), Constant(0), Constant(0)};
    state.stencilOpFront = {Constant(8), Constant(0), Constant(0), Constant(0)};
    state.stencilOpBack = state.stencilOpFront;
    // With culling 1 the back face is the one still drawn, so it receives 3 and 2 while the front
    // keeps its own function 8.
    state.culling = Constant(1);
    ShaderPropertySheet empty;
    ShaderStateDescs descs;
    EvaluateShaderState(state, empty, empty, descs);
    EXPECT_EQ(descs.stencil.back.func, 3);
    EXPECT_EQ(descs.stencil.back.pass, 2);
    EXPECT_EQ(descs.stencil.front.func, 8);
    EXPECT_EQ(descs.stencil.enabled, 1);

    // Nothing specified: stencil stays off.
    ShaderPassState plain;
    // Function 8 with zero operations in all three places must switch stencil off, even though
    // descs still holds enabled = 1 from the evaluation before.
    plain.stencilOp = plain.stencilOpFront = plain.stencilOpBack = state.stencilOpFront;
    EvaluateShaderState(plain, empty, empty, descs);
    EXPECT_EQ(descs.stencil.enabled, 0);
}

// The creation count tells the two paths apart. An undeclared property costs one blend state for
// the cache record and one for each application, three in all; a declared one adds a single
// creation, the fourth.
TEST(ShaderState, AnUndeclaredPropertyIsReadAgainAtEachApplication)
{
    BlendCapturingDevice device;
    ShaderPropertySheet defaults, material, global;
    defaults.SetFloat(FastPropertyName("_DeclaredSrc").index, 0, 1.0f);
    ShaderPass undeclared(kShaderPassNormal);
    undeclared.m_State.rtBlend[0].srcBlend = Named("_UndeclaredSrc");
    std::vector<int32_t> shaderWide;
    // The default sheet holds only _DeclaredSrc, so this name is found undeclared and the pass is
    // marked as using globals. That mark makes ApplyDeviceStates evaluate again, so collecting
    // comes before applying.
    undeclared.CollectStatePropertyNames(defaults, shaderWide);
    EXPECT_TRUE(undeclared.StateUsesGlobals());
    undeclared.AddCachedStates(device, 0, global, global);

    // The material sheet has no such property, so the value comes from the global sheet: 5 for the
    // first application, 3 for the second.
    global.SetFloat(FastPropertyName("_UndeclaredSrc").index, 0, 5.0f);
    undeclared.ApplyDeviceStates(device, 0, material, global);
    global.SetFloat(FastPropertyName("_UndeclaredSrc").index, 0, 3.0f);
    undeclared.ApplyDeviceStates(device, 0, material, global);
    ASSERT_EQ(device.blends.size(), 3u);
    EXPECT_EQ(device.blends[1].targets[0].srcColor, 5);
    EXPECT_EQ(device.blends[2].targets[0].srcColor, 3);

    // A declared one is taken from the cache record of the key.
    ShaderPass declared(kShaderPassNormal);
    declared.m_State.rtBlend[0].srcBlend = Named("_DeclaredSrc");
    declared.CollectStatePropertyNames(defaults, shaderWide);
    EXPECT_FALSE(declared.StateUsesGlobals());
    material.SetFloat(FastPropertyName("_DeclaredSrc").index, 0, 4.0f);
    EXPECT_TRUE(declared.AddCachedStates(device, 7, material, global));
    // Key 7 already has a record, so the second call answers false and creates nothing.
    EXPECT_FALSE(declared.AddCachedStates(device, 7, material, global));
    // The value changes but the key passed stays 7, so the record made with 4 is applied and no
    // further blend state is created.
    material.SetFloat(FastPropertyName("_DeclaredSrc").index, 0, 6.0f);
    declared.ApplyDeviceStates(device, 7, material, global);
    EXPECT_EQ(device.blends.size(), 4u);
    // Both passes merged their names into one list, which holds each of the two once.
    EXPECT_EQ(shaderWide.size(), 2u);
}

// The key follows the values, not the sheet they come from: two separate sheets holding 5 and 10
// agree, while one holding 1 and 0 differs. An empty name list gives 0 whatever the sheet holds.
TEST(ShaderState, EqualBlendPropertiesGiveEqualKeys)
{
    const std::vector<int32_t> names = {FastPropertyName("_SrcBlend").index, FastPropertyName("_DstBlend").index};
    ShaderPropertySheet first, second, other, global;
    for (ShaderPropertySheet* sheet : {&first, &second})
    {
        sheet->SetFloat(names[0], 0, 5.0f);
        sheet->SetFloat(names[1], 0, 10.0f);
    }
    other.SetFloat(names[0], 0, 1.0f);
    other.SetFloat(names[1], 0, 0.0f);
    EXPECT_EQ(ComputeRenderStateKey(names, first, global), ComputeRenderStateKey(names, second, global));
    EXPECT_NE(ComputeRenderStateKey(names, first, global), ComputeRenderStateKey(names, other, global));
    EXPECT_EQ(ComputeRenderStateKey({}, first, global), 0u);
}
