// The runtime form's choices after loading: subshader per rendering path, path masks, queues and
// flags; and the removal of passes and subshaders the device cannot run.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// A normal pass; with programs it has a vertex and a fragment program of one variant each.
ShaderPass* Pass(const char* lightMode, bool withPrograms = true, ShaderPassKind kind = kShaderPassNormal)
{
    ShaderPass* pass = new ShaderPass(kind);
    pass->m_Name = lightMode != nullptr ? lightMode : "Unnamed";
    if (lightMode != nullptr)
        pass->SetTag(GetShaderTagIDs().lightMode, GetShaderTagID(lightMode));
    if (withPrograms && kind == kShaderPassNormal)
        for (int32_t stage : {kShaderStageVertex, kShaderStageFragment})
        {
            ShaderProgram* program = new ShaderProgram(1, stage, 0);
            program->AddVariant(new ShaderSubProgram("Test", 3, {}, ShaderKeywordSet(), {}));
            pass->SetProgram(stage, program);
            // The pass holds its own reference after SetProgram, so the helper gives up the one
            // from new.
            program->Release();
        }
    return pass;
}

// Takes over the passes: AddPass receives the reference from new, and nothing is released here.
SubShader* Sub(std::initializer_list<ShaderPass*> passes, std::initializer_list<std::pair<const char*, const char*>> tags = {})
{
    SubShader* subShader = new SubShader();
    for (ShaderPass* pass : passes)
        subShader->AddPass(pass);
    for (const auto& [tag, value] : tags)
        subShader->m_Tags.emplace_back(GetShaderTagID(tag), GetShaderTagID(value));
    return subShader;
}
}

TEST(ShaderRuntime, EachPathTakesTheFirstSubShaderThatServesIt)
{
    ShaderImpl impl;
    impl.subShaders = {Sub({Pass("FORWARDBASE")}), Sub({Pass("VERTEX")})};
    impl.PostLoad(nullptr);
    // FORWARDBASE maps to bit 2 and VERTEX to bit 0. Path 2 keeps subshader 0 because path 0 took
    // subshader 1, which is not an earlier one.
    EXPECT_EQ(impl.subShaderPerPath[2], 0);
    EXPECT_EQ(impl.subShaderPerPath[0], 1);
    // No pass here has bit 1, so the path has no subshader.
    EXPECT_EQ(impl.subShaderPerPath[1], -1);
    EXPECT_EQ(impl.activeSubShader, 0);
    EXPECT_TRUE(impl.litPaths);

    // A later subshader does not serve a path when a lower path took an earlier one.
    ShaderImpl later;
    later.subShaders = {Sub({Pass("VERTEX")}), Sub({Pass("FORWARDBASE")})};
    later.PostLoad(nullptr);
    EXPECT_EQ(later.subShaderPerPath[0], 0);
    // Path 2 did find subshader 1, but path 0 holds subshader 0, which comes first, so the slot is
    // reset.
    EXPECT_EQ(later.subShaderPerPath[2], -1);

    // Too high a level of detail is skipped.
    ShaderImpl lod;
    lod.subShaders = {Sub({Pass("FORWARDBASE")}), Sub({Pass("FORWARDBASE")})};
    lod.subShaders[0]->m_LOD = 600;
    // The shader's own limit replaces the global one: 600 exceeds 300, so subshader 0 is skipped
    // both for the paths and as the active one.
    lod.maximumLOD = 300;
    lod.PostLoad(nullptr);
    EXPECT_EQ(lod.subShaderPerPath[2], 1);
    EXPECT_EQ(lod.activeSubShader, 1);
}

TEST(ShaderRuntime, PathMasksFlagsAndShadowCaster)
{
    SubShader* untagged = Sub({Pass(nullptr)});
    untagged->PostLoad(nullptr);
    // An untagged pass has no counted bit, so the mask falls back to 5, bits 0 and 2. The lit flag
    // comes from the passes, not from this fallback, and stays false.
    EXPECT_EQ(untagged->m_PathMask, 5u);
    EXPECT_FALSE(untagged->m_LitPaths);
    delete untagged;

    SubShader* lit = Sub({Pass("FORWARDBASE"), Pass("FORWARDADD"), Pass("SHADOWCASTER")}, {{"FORCENOSHADOWCASTING", "true"}});
    // The programs are built with an empty keyword set, so the tag is what gives the forward add
    // pass its shadow support.
    lit->GetPass(1).SetTag(GetShaderTagIDs().shadowSupport, GetShaderTagID("true"));
    lit->PostLoad(nullptr);
    // Both forward passes share bit 2 and the shadow caster adds bit 6: 4 + 64 = 68.
    EXPECT_EQ(lit->m_PathMask, (1u << 2) | (1u << 6));
    EXPECT_TRUE(lit->m_HasForwardAddPass);
    EXPECT_TRUE(lit->m_ForwardAddShadowSupport);
    // The tag that turns shadow casting off clears only m_CastsShadows; the caster's index is
    // still found.
    EXPECT_EQ(lit->m_ShadowCasterPass, 2);
    EXPECT_FALSE(lit->m_CastsShadows);
    delete lit;
}

TEST(ShaderRuntime, QueueTexts)
{
    struct Case
    {
        const char* text;
        bool parses;
        int32_t queue;
    };
    // The offset is added to the named base, so "Background-1000" gives 1000 - 1000 = 0. A bare
    // number fails because a name must come first, and "Geometryx" because no digits follow it.
    const Case cases[] = {{"Overlay", true, 4000},
                          {"overlay+5", true, 4005},
                          {"Background-1000", true, 0},
                          {"Geometry+1", true, 2001},
                          {"Transparent-100", true, 2900},
                          {"AlphaTest", true, 2450},
                          {"Geometryx", false, 0},
                          {"3000", false, 0},
                          {"Bogus", false, 0}};
    for (const Case& c : cases)
    {
        int32_t queue = -7;
        EXPECT_EQ(ParseShaderQueue(c.text, queue), c.parses) << c.text;
        if (c.parses)
        {
            EXPECT_EQ(queue, c.queue) << c.text;
        }
    }

    ShaderImpl impl;
    impl.subShaders = {Sub({Pass("FORWARDBASE")}, {{"QUEUE", "Bogus"}})};
    TestConsoleCapture console;
    // No owner is passed, so the message names the shader "Unknown" and the queue stays at its
    // default of 2000.
    impl.PostLoad(nullptr);
    EXPECT_EQ(impl.renderQueue, 2000);
    EXPECT_NE(console.GetText().find("Shader Unknown uses undefined Queue: 'Bogus'"), std::string::npos) << console.GetText();

    ShaderImpl overlay;
    overlay.subShaders = {Sub({Pass("FORWARDBASE")}, {{"QUEUE", "overlay+5"}, {"IGNOREPROJECTOR", "true"}, {"DisableBatching", "LodFading"}})};
    overlay.PostLoad(nullptr);
    EXPECT_EQ(overlay.renderQueue, 4005);
    // This value comes from the subshader's m_Queue, set by its own PostLoad, not from the
    // fallback to renderQueue.
    EXPECT_EQ(overlay.GetSubShaderQueue(0), 4005);
    EXPECT_TRUE(overlay.ignoreProjector);
    EXPECT_EQ(overlay.batching, 2);
}

TEST(ShaderRuntime, AnUnsupportedPassTakesThePassesOfItsPathAlong)
{
    // Only FORWARDADD lacks programs. FORWARDBASE could run but shares bit 2 with it, so both go,
    // while the other two passes stay.
    SubShader* subShader = Sub({Pass("FORWARDBASE"), Pass("FORWARDADD", false), Pass("SHADOWCASTER"), Pass("META")});
    TestConsoleCapture console;
    EXPECT_TRUE(subShader->RemoveUnsupportedPasses("Lit"));
    EXPECT_NE(console.GetText().find("Unsupported: 'Lit' - Pass 'FORWARDADD' has no vertex shader"), std::string::npos) << console.GetText();
    ASSERT_EQ(subShader->GetPassCount(), 2);
    EXPECT_EQ(subShader->GetPass(0).m_Name, "SHADOWCASTER");
    EXPECT_EQ(subShader->GetPass(1).m_Name, "META");
    // The caster moved from index 2 to 0, which shows that the index is looked up again after the
    // removal.
    EXPECT_EQ(subShader->m_ShadowCasterPass, 0);
    delete subShader;

    // An unsupported pass of the vertex-lit modes, or without a light mode, rejects the subshader.
    SubShader* vertexLit = Sub({Pass("FORWARDBASE"), Pass("Vertex", false)});
    // The Vertex pass rejects the subshader at once, although the FORWARDBASE pass before it is
    // supported.
    EXPECT_FALSE(vertexLit->RemoveUnsupportedPasses("Lit"));
    delete vertexLit;
}

TEST(ShaderRuntime, ALoneGrabPassLeavesNoPass)
{
    ShaderImpl impl;
    impl.name = "Grabber";
    // The first subshader keeps its grab pass because a normal pass stands beside it; the second
    // has nothing else and is removed.
    impl.subShaders = {Sub({Pass("FORWARDBASE"), Pass(nullptr, false, kShaderPassGrab)}), Sub({Pass(nullptr, false, kShaderPassGrab)})};
    TestConsoleCapture console;
    impl.RemoveUnsupportedSubShaders();
    // Comparing the whole text also shows that grab passes without programs print no warning of
    // their own.
    EXPECT_EQ(
        console.GetText(),
        "WARNING: Shader Unsupported: 'Grabber' - All passes removed\nWARNING: Shader Did you use #pragma only_renderers and omit this platform?\n");
    ASSERT_EQ(impl.subShaders.size(), 1u);
    EXPECT_EQ(impl.removedSubShaders.size(), 1u);
    // Only the remaining subshader is counted, with its normal pass and its grab pass.
    EXPECT_EQ(impl.subShaderPassCounts, std::vector<int32_t>{2});
    impl.FreeRemovedSubShaders();
    EXPECT_TRUE(impl.removedSubShaders.empty());
}
