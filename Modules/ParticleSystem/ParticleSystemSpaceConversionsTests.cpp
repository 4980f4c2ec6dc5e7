// The module-space conversions: the four cases of the single matrix and the pair builders, and
// the shared force-field parameter block's copy on write.
#include <gtest/gtest.h>
#include "Modules/ParticleSystem/ParticleSystemForceField.h"
#include "Modules/ParticleSystem/ParticleSystemSpaceConversions.h"

namespace
{
// Gives every element its own value, so a swapped row, column or element shows up. The index runs
// down the columns: with base 1, row 1 of column 2 is m[9] = 10.
Matrix4x4f Numbered(float base)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = base + float(i);
    return m;
}

TEST(ParticleSpaceConversions, TheModuleMatrixOfEachSpaceCombination)
{
    const Matrix4x4f localToWorld = Numbered(1.0f), worldToLocal = Numbered(100.0f);
    const Vector3f scale(2.0f, 3.0f, 4.0f);
    struct Case
    {
        bool systemWorld, moduleWorld;
        // Indexed by column first, so each inner brace below is a matrix column, not a row.
        float expected[3][3];
    };
    // Only the world-to-local case mixes in the scale, one factor per column: column 1 of
    // worldToLocal is 104, 105, 106, and times 3 that gives 312, 315, 318.
    const Case cases[] = {
        {true, false, {{1, 2, 3}, {5, 6, 7}, {9, 10, 11}}},
        {false, true, {{200, 202, 204}, {312, 315, 318}, {432, 436, 440}}},
        {true, true, {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}}, // the scale, not the identity
        {false, false, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        SpaceColumns m;
        VectorSpaceMatrix(m, c.systemWorld, c.moduleWorld, localToWorld, worldToLocal, scale);
        // Exact comparison holds because all these values are small whole numbers, which floats
        // represent without rounding.
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(c.expected[col][row], m.columns[col][row]) << c.systemWorld << c.moduleWorld << " column " << col << " row " << row;
    }
}

TEST(ParticleSpaceConversions, ThePairBuildersGiveTheSetFlagsMatrixOrTheIdentity)
{
    const Matrix4x4f a = Numbered(1.0f), b = Numbered(50.0f);
    for (bool four : {false, true})
    {
        // Shared by all the builds of one pass, so the equal-flag builds must overwrite the
        // matrices left by the earlier ones.
        SpaceColumns out, back;
        const auto build = [&](bool flagA, bool flagB) {
            return four ? VectorSpaceMatrices4(out, back, flagA, flagB, a, b) : VectorSpaceMatrices3(out, back, flagA, flagB, a, b);
        };
        EXPECT_TRUE(build(true, false));
        EXPECT_EQ(a.Get(1, 2), out.columns[2][1]);
        EXPECT_EQ(b.Get(1, 2), back.columns[2][1]);
        EXPECT_TRUE(build(false, true));
        EXPECT_EQ(b.Get(0, 0), out.columns[0][0]);
        EXPECT_EQ(a.Get(0, 0), back.columns[0][0]);
        if (four)
        {
            // The fourth column carries the translation, here b's element 14, which is 64; the
            // three-column builder has no counterpart to check.
            EXPECT_EQ(b.Get(2, 3), out.columns[3][2]);
        }
        for (bool flag : {false, true})
        {
            // Equal flags mean no conversion is needed: the result is false, yet both outputs must
            // still be written as identities.
            EXPECT_FALSE(build(flag, flag));
            for (int col = 0; col < (four ? 4 : 3); ++col)
                for (int row = 0; row < 3; ++row)
                {
                    EXPECT_EQ(col == row ? 1.0f : 0.0f, out.columns[col][row]);
                    EXPECT_EQ(col == row ? 1.0f : 0.0f, back.columns[col][row]);
                }
        }
    }
}

TEST(ParticleForceFieldParameters, MakeUniqueCopiesOnlyASharedBlock)
{
    ForceFieldParameters* block = ForceFieldParameters::Create(kMemParticles);
    block->gravity.Reset(kMinMaxCurve, 3.0f);
    block->vectorFieldSamples.push_back(ColorRGBAf(1, 2, 3, 4));
    // With a single reference the caller already owns the block alone, so the same pointer comes
    // back and the count stays 1.
    EXPECT_EQ(block, ForceFieldParameters::MakeUnique(block));
    EXPECT_EQ(1, block->GetRefCount());

    block->Retain(); // an update's record
    // The count is 2 here. The caller's reference moves to the copy, leaving one on each block.
    ForceFieldParameters* copy = ForceFieldParameters::MakeUnique(block);
    ASSERT_NE(block, copy);
    EXPECT_EQ(1, copy->GetRefCount());
    EXPECT_EQ(1, block->GetRefCount());
    EXPECT_EQ(kMinMaxCurve, copy->gravity.GetMode());
    EXPECT_NE(block->gravity.GetMaxCurve(), copy->gravity.GetMaxCurve()); // deep copy
    ASSERT_EQ(1u, copy->vectorFieldSamples.size());
    EXPECT_EQ(3.0f, copy->vectorFieldSamples[0].b);
    // One release per block balances those two remaining references.
    copy->Release();
    block->Release();
}
}
