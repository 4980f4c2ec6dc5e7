/*
 * Pins a sample of label numbers to their printed names and checks the unit path macro, so a
 * renumbering that shifts a sampled label is caught here.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/SourceLocation.h"

TEST(MemoryLabels, NumbersAndNames)
{
    struct Row
    {
        // Label, number and name are written out independently, so a slip in the enum or in the
        // name table shows up as a mismatch.
        MemLabelId label;
        int number;
        const char* name;
    };
    const Row rows[] = {
        {kMemTempAlloc, 1, "TempAlloc"},
        {kMemTempJobAsync, 8, "TempJobAsync"},
        {kMemNewDelete, 13, "NewDelete"},
        {kMemBaseObject, 56, "BaseObject"},
        {kMemString, 73, "String"},
        {kMemDynamicArray, 75, "DynamicArray"},
        {kMemYaml, 130, "Yaml"},
        {kMemVuzadConnect, 131, "VuzadConnect"},
        {kMemBootstrap, 140, "Bootstrap"},
        {kMemAssetReference, 154, "AssetReference"},
        {kMemCachingManager, 155, "CachingManager"},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.label.identifier, row.number);
        EXPECT_STREQ(GetMemLabelName(row.label), row.name);
    }
    // The count itself is the first identifier past the built-in names.
    EXPECT_STREQ(GetMemLabelName(MakeMemLabel(kMemLabelCount)), "Custom");
}

TEST(SourceLocation, UnitPathHasNoExtension)
{
    EXPECT_STREQ(VZ_SOURCE_UNIT, "Runtime/Allocator/MemoryLabelsTests");
}
