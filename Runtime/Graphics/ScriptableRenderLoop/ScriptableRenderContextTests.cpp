// The scriptable render context without a managed pipeline: the per-draw instancing buffer check,
// the default materials without an asset, and what the context releases when it goes.
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
typedef GpuProgramParameters::ConstantBuffer ConstantBuffer;

// The per-draw buffer with one structure of 8 elements and the members at their offsets.
ConstantBuffer PerDrawBuffer(std::initializer_list<std::pair<const char*, int32_t>> members)
{
    // The checks read names as FastPropertyName indices, so the buffer and its members get theirs
    // from the same table as the real ones. An empty member list still leaves one structure in the
    // buffer.
    ConstantBuffer buffer;
    buffer.m_Name = FastPropertyName("VuzadInstancing_PerDraw0").index;
    GpuProgramParameters::StructParameter& structure = buffer.m_StructParams.emplace_back();
    structure.m_ArraySize = 8;
    for (const auto& [name, offset] : members)
        structure.m_Members.push_back({FastPropertyName(name).index, offset, 0, 4, 4});
    return buffer;
}
}

TEST(ScriptableRenderContext, ThePerDrawLayoutNamesTheArraysItKnowsAtTheirOffsets)
{
    struct Case
    {
        const char* what;
        ConstantBuffer buffer;
        uint32_t layout;
    };
    // The member is a valid one at its right offset, so only the buffer's name can make the answer
    // 0.
    ConstantBuffer other = PerDrawBuffer({{"vuzad_ObjectToWorldArray", 0}});
    other.m_Name = FastPropertyName("VuzadInstancing_Props").index;
    // Both structures are valid on their own, so the refusal can come only from there being two.
    ConstantBuffer twoStructures = PerDrawBuffer({{"vuzad_ObjectToWorldArray", 0}});
    twoStructures.m_StructParams.push_back(twoStructures.m_StructParams[0]);
    ConstantBuffer noStructure = PerDrawBuffer({});
    noStructure.m_StructParams.clear();
    // Bits add up by array: the first two matrices give 1 + 2 = 3, all four give 1 + 2 + 4 + 8 =
    // 15. A wrong offset or an unknown member sets the top bit but keeps the bits already
    // recognised, hence 0x80000001 with object-to-world at 0.
    const Case cases[] = {
        {"the two world matrices", PerDrawBuffer({{"vuzad_ObjectToWorldArray", 0}, {"vuzad_WorldToObjectArray", 64}}), 3u},
        {"all four",
         PerDrawBuffer({{"vuzad_ObjectToWorldArray", 0},
                        {"vuzad_WorldToObjectArray", 64},
                        {"vuzad_PreviousMatrixArray", 128},
                        {"vuzad_PreviousMatrixIArray", 192}}),
         15u},
        {"a known member at another offset", PerDrawBuffer({{"vuzad_ObjectToWorldArray", 0}, {"vuzad_WorldToObjectArray", 32}}), 0x80000001u},
        {"a member it does not name", PerDrawBuffer({{"vuzad_ObjectToWorldArray", 0}, {"vuzad_LODFadeArray", 64}}), 0x80000001u},
        {"another buffer", other, 0u},
        {"two structures", twoStructures, kInstancingPerDrawUnsupported},
        {"no structure", noStructure, kInstancingPerDrawUnsupported},
    };
    for (const Case& c : cases)
    {
        // A count no structure can have, so a layout call that leaves it unwritten fails the check
        // below.
        int32_t count = -1;
        EXPECT_EQ(c.layout, GetInstancingPerDrawLayout(c.buffer, count)) << c.what;
        // The count is checked only where at least one array was recognised: 0x80000001 leaves 1
        // and is checked, while 0 and 0x80000000 both leave 0 and are not.
        if ((c.layout & ~kInstancingPerDrawUnsupported) != 0)
        {
            EXPECT_EQ(8, count) << c.what;
        }
    }
}

TEST(ScriptableRenderContext, WithoutAPipelineAssetNoDefaultMaterialIsGiven)
{
    EXPECT_FALSE(IsRenderPipelineActive());
    // Kinds 0 and 7 are the ends of the valid range; -1 and 8 lie just outside it.
    for (int32_t kind : {-1, 0, 7, 8})
        EXPECT_EQ(nullptr, GetRenderPipelineDefaultMaterial(kind)) << kind;
}

TEST(ScriptableRenderContext, AContextOwningTheLastReferenceOfABufferDestroysIt)
{
    // The context's constructor logs when its blit shader is missing, so the capture has to be in
    // place before the context is made.
    ScopedLogCapture log;
    // A sheet both buffers hold shows when a buffer is destroyed.
    ShaderPropertySheet* sheet = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    RenderingCommandBuffer* kept = RenderingCommandBuffer::Create(kMemRenderer);
    RenderingCommandBuffer* owned = RenderingCommandBuffer::Create(kMemRenderer);
    kept->AddPropertySheet(sheet);
    owned->AddPropertySheet(sheet);
    // This second reference is the test's own; the context takes over the first one, so the buffer
    // outlives it.
    kept->Retain();
    {
        ScriptableRenderContext context;
        context.AddCommandBuffer(kept);
        context.AddCommandBuffer(owned);
        // One reference from the creation of the sheet and one from each buffer.
        EXPECT_EQ(3, sheet->GetRefCount());
    }
    // The context's reference of the kept buffer went; the owned one was destroyed with its last.
    EXPECT_EQ(1, kept->GetRefCount());
    // The test's reference and the kept buffer's remain. Releasing the kept buffer next destroys
    // it too and leaves only the test's.
    EXPECT_EQ(2, sheet->GetRefCount());
    kept->Release();
    EXPECT_EQ(1, sheet->GetRefCount());
    sheet->Release();
}
