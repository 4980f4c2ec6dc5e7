/*
 * Checks that layouts equal byte for byte yield one shared declaration, and a changed offset
 * another, with threading mode 0 and the threaded mode.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"

TEST(VertexDeclarationMetal, IdenticalLayoutsShareOneDeclarationThatKeepsTheLayout)
{
    for (int32_t mode : {0, int32_t(kGfxThreadingModeThreaded)})
    {
        VertexDeclarationCacheMetal cache(mode);
        VertexChannelsInfo layout;
        layout.channels[0] = {0, 0, 0, 3}; // position: stream 0, float3
        layout.channels[3] = {1, 0, 2, 4}; // colour: stream 1, unorm8 x 4
        VertexChannelsInfo same;
        // A whole-object copy takes any padding along, so the two layouts match under memcmp as
        // well as by field.
        std::memcpy(static_cast<void*>(&same), &layout, sizeof(layout));
        VertexDeclaration* declaration = cache.GetVertexDeclaration(layout);
        ASSERT_NE(nullptr, declaration);
        EXPECT_EQ(declaration, cache.GetVertexDeclaration(same));
        const VertexDeclarationMetal* metal = static_cast<const VertexDeclarationMetal*>(declaration);
        EXPECT_EQ(0, std::memcmp(&layout, &metal->GetLayout(), sizeof(VertexChannelsInfo)));
        // Channels 0 and 3 read streams 0 and 1: (1 << 0) | (1 << 1) = 0x3.
        EXPECT_EQ(0x3u, declaration->GetStreamMask());

        VertexChannelsInfo other = layout;
        other.channels[3].offset = 12;
        EXPECT_NE(declaration, cache.GetVertexDeclaration(other));
    }
}
