// The per-draw layout check: group offsets and sizes of valid layouts, and the reason codes of
// the layouts the batched draw path cannot fill.
#include <gtest/gtest.h>
#include <initializer_list>
#include "Runtime/Shaders/BuiltinPerRenderer.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
struct Member
{
    const char* name;
    int32_t offset;
    int32_t type = 0;
    uint8_t rows = 1;
    uint8_t columns = 4;
};

PerDrawLayoutChecker Check(std::initializer_list<std::initializer_list<Member>> variants, std::initializer_list<int32_t> sizes)
{
    PerDrawLayoutChecker checker;
    auto size = sizes.begin();
    for (const auto& variant : variants)
    {
        checker.Begin(*size++);
        for (const Member& member : variant)
        {
            GpuProgramParameters::ValueParameter parameter{};
            parameter.m_Name = FastPropertyName(member.name).index;
            parameter.m_Index = member.offset;
            parameter.m_Type = member.type;
            parameter.m_RowCount = member.rows;
            parameter.m_ColCount = member.columns;
            checker.AddMember(parameter);
        }
    }
    checker.Finish();
    return checker;
}
}

TEST(BuiltinPerRenderer, ObjectMatricesFormGroupZero)
{
    const PerDrawLayoutChecker checker = Check(
        {{{"vuzad_ObjectToWorld", 0}, {"vuzad_WorldToObject", 64}, {"vuzad_LODFade", 128}, {"vuzad_WorldTransformParams", 144}, {"_Other", 300}}},
        {160});
    ASSERT_EQ(checker.GetStatus(), 0);
    PerDrawLayoutRecord record;
    checker.CopyTo(record);
    EXPECT_EQ(record.mask, 1u);
    EXPECT_EQ(record.groupOffsets[0], 0);
    EXPECT_EQ(record.groupSizes[0], 160);
    EXPECT_EQ(record.groupOffsets[1], -1);
    EXPECT_EQ(record.bufferSize, 160);
    EXPECT_FALSE(record.usesHalf);
    EXPECT_TRUE(IsBuiltinPerDrawProperty("vuzad_SHC"));
    EXPECT_FALSE(IsBuiltinPerDrawProperty("vuzad_shc"));
}

TEST(BuiltinPerRenderer, GroupStartComesFromTheMembersBeforeTheDeclaredOne)
{
    PerDrawLayoutRecord record;
    const PerDrawLayoutChecker fits = Check({{{"vuzad_WorldToObject", 64}}}, {160});
    ASSERT_EQ(fits.GetStatus(), 0);
    fits.CopyTo(record);
    EXPECT_EQ(record.groupOffsets[0], 0);
    EXPECT_EQ(record.groupSizes[0], 160);

    const PerDrawLayoutChecker tooSmall = Check({{{"vuzad_WorldToObject", 64}}}, {128});
    EXPECT_EQ(tooSmall.GetStatus(), 7);
    EXPECT_EQ(tooSmall.GetOffendingName(), "VuzadPerDraw");
}

TEST(BuiltinPerRenderer, HalfMembersUseEightByteRows)
{
    const PerDrawLayoutChecker ok = Check({{{"vuzad_SHAr", 8, 3}, {"vuzad_SHAg", 16, 3}}}, {128});
    ASSERT_EQ(ok.GetStatus(), 0);
    PerDrawLayoutRecord record;
    ok.CopyTo(record);
    EXPECT_EQ(record.groupOffsets[3], 8);
    EXPECT_EQ(record.groupSizes[3], 56);
    EXPECT_TRUE(record.usesHalf);
}

TEST(BuiltinPerRenderer, ReasonCodes)
{
    struct Case
    {
        Member member;
        int32_t size;
        int32_t status;
        const char* name;
    };
    const Case cases[] = {
        {{"vuzad_SHAr", 4, 3}, 128, 5, "vuzad_SHAr"},
        {{"vuzad_ObjectToWorld", 0, 3, 4}, 128, 17, "vuzad_ObjectToWorld"},
        {{"vuzad_LODFade", 8}, 128, 4, "vuzad_LODFade"},
        {{"vuzad_ObjectToWorld", 0, 0, 4, 2}, 128, 3, "vuzad_ObjectToWorld"},
        {{"vuzad_ObjectToWorld", 0, 1, 4}, 128, 13, "vuzad_ObjectToWorld"},
        {{"vuzad_ObjectToWorld", 64, 0, 4}, 96, 6, "vuzad_ObjectToWorld"},
    };
    for (const Case& c : cases)
    {
        const PerDrawLayoutChecker checker = Check({{c.member}}, {c.size});
        EXPECT_EQ(checker.GetStatus(), c.status) << c.member.name << " at " << c.member.offset;
        EXPECT_EQ(checker.GetOffendingName(), c.name);
    }
}

TEST(BuiltinPerRenderer, VariantsMustAgreeOnTheBufferAndPrecision)
{
    const PerDrawLayoutChecker sizes = Check({{{"vuzad_LODFade", 0}}, {{"vuzad_LODFade", 0}}}, {160, 176});
    EXPECT_EQ(sizes.GetStatus(), 8);
    EXPECT_EQ(sizes.GetOffendingName(), "");

    const PerDrawLayoutChecker mixed = Check({{{"vuzad_SHAr", 0, 3}, {"vuzad_SpecCube0_HDR", 64, 0}}}, {128});
    EXPECT_EQ(mixed.GetStatus(), 18);
    EXPECT_EQ(mixed.GetOffendingName(), "VuzadPerDraw");

    const PerDrawLayoutChecker overlap = Check({{{"vuzad_LightmapST", 0}, {"vuzad_RenderingLayer", 0}}}, {64});
    EXPECT_EQ(overlap.GetStatus(), 7);
    EXPECT_EQ(overlap.GetOffendingName(), "vuzad_RenderingLayer");
}
