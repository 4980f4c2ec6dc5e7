// Stream records and quad emission: the random hash and the sine polynomial in their SIMD and
// scalar forms, the record walk over good and bad stream lists, the random flip, the texture-sheet
// corners with frames outside the sprite list, and the view-aligned billboard writer's vertices.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleSystemBillboardWriters.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// n particles at (i, 0, -5), size 1, no rotation, half their life, seed i, colour (10i, 20, 30, 40).
void MakeParticles(ParticleSystemParticles& particles, size_t n)
{
    // The capacity has to cover more than n particles, because the loop below also fills the
    // unused lanes of the last group of four. Resize sets only the count, so those lanes hold
    // values without counting as particles.
    particles.Reserve(RoundUpToMultiple(n, ParticleSystemParticles::kCapacityStep));
    particles.Resize(n);
    // For n = 5 this fills indices 0 to 7. The writers work on four particles at a time and also
    // read lanes 5 to 7, which would otherwise hold leftover memory.
    for (size_t i = 0; i < RoundUpToMultiple(n, 4); ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            particles.m_Position[c][i] = c == 0 ? float(i) : c == 2 ? -5.0f : 0.0f;
            particles.m_Velocity[c][i] = 0.0f;
            particles.m_AnimatedVelocity[c][i] = 0.0f;
        }
        particles.m_Rotation[2][i] = 0.0f;
        particles.m_StartSize[0][i] = 1.0f;
        particles.m_AgePercent[i] = 50.0f;
        particles.m_InvStartLifetime[i] = 0.5f;
        particles.m_RandomSeed[i] = uint32_t(i);
        // From the low byte up this is 10i, 0x1E, 0x14, 0x28, the order the billboard tests find
        // in memory on a little-endian machine. The largest n used here is 5, so i reaches 7 and
        // 10i reaches 70, which stays inside the low byte.
        particles.m_StartColor[i] = 0x28141E00u | uint32_t(10 * i);
    }
}

// With identity transforms, view, world and simulation space coincide, so expected positions
// follow straight from the particle arrays. Tests that need size limits, tiles or more frames
// change their own copy.
ParticleGeometryParams IdentityParams()
{
    ParticleGeometryParams params{};
    params.viewMatrix.SetIdentity();
    params.cameraMatrix.SetIdentity();
    params.simulationMatrix.SetIdentity();
    params.cameraRotation = Quaternionf(0, 0, 0, 1);
    params.systemRotation = Quaternionf(0, 0, 0, 1);
    params.systemScale = Vector3f(1, 1, 1);
    params.orthographicSizeLimits[0] = 0.0f;
    params.orthographicSizeLimits[1] = -1.0f; // no upper limit
    params.frameCount = 1.0f;
    return params;
}

// Owns the colour buffer that the writers reach through a plain pointer. It has to outlive each
// call that is given its scratch member, and it has to be built after the particles' start colours
// are set, because it takes a copy of them.
struct Scratch
{
    std::vector<ColorRGBA32> colors;
    ParticleScratch scratch;
    explicit Scratch(const ParticleSystemParticles& particles)
        : colors(RoundUpToMultiple(particles.GetCount(), 4) + 4)
    {
        // Copies whole groups of four colours at 4 bytes each, so the source must be filled past
        // its count, as MakeParticles does.
        std::memcpy(colors.data(), particles.m_StartColor.data(), RoundUpToMultiple(particles.GetCount(), 4) * 4);
        scratch.colors = colors.data();
    }
};

TEST(ParticleVertexRecords, TheSimdHashAndSinePolynomialMatchTheirScalarForms)
{
    // The hash exactly, over edge values and a spread of seeds.
    std::vector<uint32_t> seeds = {0u, 1u, 0x7FFFFFu, 0x80000000u, 0xFFFFFFFFu, 1068538453u, 2111000u, 0xDEADBEEFu};
    // The multiplier is odd and the product wraps at 32 bits, so the 4096 seeds are all different
    // and spread over the whole range. With the 8 edge values that makes 4104 seeds, a multiple of
    // four, so the loop below leaves none out.
    for (uint32_t i = 0; i < 4096; ++i)
        seeds.push_back(i * 2654435761u);
    for (size_t i = 0; i + 4 <= seeds.size(); i += 4)
    {
        float simd[4];
        ParticleRandom4(&seeds[i], simd);
        for (int e = 0; e < 4; ++e)
        {
            const float scalar = ParticleRandomScalar(seeds[i + size_t(e)]);
            // The comparison is exact on purpose: a particle must get the same random value
            // whether it goes through the four-wide path or the scalar one. Both ends of the range
            // 0 to 1 are allowed.
            ASSERT_EQ(scalar, simd[e]) << seeds[i + size_t(e)];
            ASSERT_GE(scalar, 0.0f);
            ASSERT_LE(scalar, 1.0f);
        }
    }
    // Sine and cosine within a few ULP of each other and close to the library's.
    std::vector<float> angles = {0.0f, -0.0f, 1e-20f, 1.5707964f, -1.5707964f, 3.1415927f, -3.1415927f, 6.2831855f, 100.0f, -1000.5f};
    for (int i = 0; i < 1024; ++i)
        angles.push_back(-20.0f + 40.0f * float(i) / 1024.0f);
    // FastSinCos4 reads four angles at once. The list holds 10 + 1024 = 1034 angles, so two more
    // are added to make 1036 and the last call stays inside the vector.
    while (angles.size() % 4 != 0)
        angles.push_back(0.5f);
    for (size_t i = 0; i < angles.size(); i += 4)
    {
        float s[4], c[4];
        FastSinCos4(&angles[i], s, c);
        for (int e = 0; e < 4; ++e)
        {
            const float a = angles[i + size_t(e)];
            float ss, cc;
            FastSinCosScalar(a, ss, cc);
            EXPECT_TRUE(particle_test::Near(ss, s[e])) << a;
            EXPECT_TRUE(particle_test::Near(cc, c[e])) << a;
            // The two forms are held close to each other by the checks above, while the distance
            // to the library's result may be as large as 2e-4, since the polynomial is an
            // approximation.
            EXPECT_NEAR(std::sin(double(a)), double(ss), 2e-4) << a;
            EXPECT_NEAR(std::cos(double(a)), double(cc), 2e-4) << a;
        }
    }
}

TEST(ParticleVertexRecords, StableAndVaryingRandomStreams)
{
    ParticleSystemParticles particles;
    MakeParticles(particles, 2);
    particles.m_AgePercent[0] = particles.m_AgePercent[1] = 0.5f;
    const uint8_t list[] = {kStreamStableRandomX, kStreamVaryingRandomX, kStreamEnd};
    const ParticleGeometryParams params = IdentityParams();
    Scratch scratch(particles);
    // Two streams of 4 bytes give a record of 8 bytes, one per particle: records[0] and [1] belong
    // to particle 0, records[2] and [3] to particle 1. There is room for four records although
    // only two particles exist, because a whole group may be written.
    alignas(16) float records[4 * 2] = {};
    StreamPointerTable table;
    WriteVertexStreamRecords(list, reinterpret_cast<uint8_t*>(records), 8, false, params, nullptr, particles, scratch.scratch, table, false);
    EXPECT_EQ(0.25165084f, records[0]);                    // seed 0: r = 2111000
    EXPECT_EQ(0.93606436f, records[2]);                    // seed 1
    EXPECT_EQ(nullptr, table.slots[kStreamStableRandomX]); // per particle, not per vertex

    // agePercent 0.00001 further: the varying value moves, the stable one stays.
    const float varying = records[1];
    particles.m_AgePercent[0] = 0.50001f;
    WriteVertexStreamRecords(list, reinterpret_cast<uint8_t*>(records), 8, false, params, nullptr, particles, scratch.scratch, table, false);
    EXPECT_EQ(0.25165084f, records[0]);
    EXPECT_NE(varying, records[1]);
}

TEST(ParticleVertexRecords, ListsEndAtEndOrAfterFortySixEntriesAndSkipUnknownIds)
{
    ParticleSystemParticles particles;
    MakeParticles(particles, 1);
    const ParticleGeometryParams params = IdentityParams();
    Scratch scratch(particles);
    StreamPointerTable table;

    // Only End: nothing written, no slot set.
    {
        // The Position behind End shows that the walk stops at End: had it gone on, the Position
        // slot would be set.
        const uint8_t list[] = {kStreamEnd, kStreamPosition};
        alignas(16) uint8_t record[16];
        std::memset(record, 0xAB, sizeof(record));
        WriteVertexStreamRecords(list, record, 0, false, params, nullptr, particles, scratch.scratch, table, false);
        for (uint8_t* slot : table.slots)
            EXPECT_EQ(nullptr, slot);
        EXPECT_EQ(0xAB, record[0]);
    }
    // 46 entries without End, then a bad id that must not be read.
    {
        // The list has one entry more than the walk may visit. If the bound were off by one, id 99
        // would be reported and the console check below would fail.
        uint8_t list[47];
        std::fill(list, list + 46, uint8_t(kStreamAgePercent));
        list[46] = 99;
        alignas(16) float records[4 * 46] = {};
        TestConsoleCapture console;
        WriteVertexStreamRecords(list, reinterpret_cast<uint8_t*>(records), 46 * 4, false, params, nullptr, particles, scratch.scratch, table, false);
        EXPECT_EQ(std::string::npos, console.GetText().find("Unexpected")) << console.GetText();
        // The 46th and last value of the first record, so the final allowed entry is still
        // written. An age of 50 percent appears in the stream as the fraction 0.5.
        EXPECT_FLOAT_EQ(0.5f, records[45]);
    }
    // An id above 46 is reported and takes no room.
    {
        // The stride of 16 is AgePercent (4) plus Center (12). Position has a slot but no bytes in
        // the record, so its slot and AgePercent both sit at offset 0; id 60 adds nothing either,
        // which puts Center at offset 4.
        const uint8_t list[] = {kStreamPosition, 60, kStreamAgePercent, kStreamCenter, kStreamEnd};
        alignas(16) float records[4 * 4] = {};
        TestConsoleCapture console;
        WriteVertexStreamRecords(list, reinterpret_cast<uint8_t*>(records), 16, false, params, nullptr, particles, scratch.scratch, table, false);
        EXPECT_NE(std::string::npos, console.GetText().find("Unexpected Particle System vertex stream (60)")) << console.GetText();
        EXPECT_FLOAT_EQ(0.5f, records[0]);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(records) + 4, table.slots[kStreamCenter]);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(records), table.slots[kStreamPosition]);
    }
}

TEST(ParticleVertexRecords, OneAngleCallersGetRotation3DAsZeroZeroZ)
{
    ParticleSystemParticles particles;
    MakeParticles(particles, 1);
    particles.Enable3DRotation();
    // MakeParticles sets only the z angle, so x and y get values here that would show up in the
    // record if the one-angle case let them through.
    particles.m_Rotation[0][0] = 1.0f;
    particles.m_Rotation[1][0] = 2.0f;
    particles.m_Rotation[2][0] = 3.0f;
    const uint8_t list[] = {kStreamRotation3D, kStreamEnd};
    Scratch scratch(particles);
    StreamPointerTable table;
    // The same particle data is written both ways, so only the flag decides whether x and y reach
    // the record. The z angle is written in both cases.
    for (bool rotation3D : {false, true})
    {
        alignas(16) float record[4 * 3] = {};
        WriteVertexStreamRecords(
            list, reinterpret_cast<uint8_t*>(record), 12, rotation3D, IdentityParams(), nullptr, particles, scratch.scratch, table, false);
        EXPECT_EQ(rotation3D ? 1.0f : 0.0f, record[0]);
        EXPECT_EQ(rotation3D ? 2.0f : 0.0f, record[1]);
        EXPECT_EQ(3.0f, record[2]);
    }
}

// Flip chances of 0 and 1 take the randomness out: whatever the seeds, the four lanes must agree.
// The tangent sign is -1 for no flip or two flips and 1 for a single one, as two mirrorings cancel
// out.
TEST(ParticleVertexRecords, FlipsSwapCornersAndSetTheTangentSign)
{
    struct Case
    {
        float flipX, flipY;
        int32_t order[4];
        float sign;
    };
    const Case cases[] = {
        {0.0f, 0.0f, {0, 1, 2, 3}, -1.0f},
        {1.0f, 0.0f, {1, 0, 3, 2}, 1.0f},
        {0.0f, 1.0f, {3, 2, 1, 0}, 1.0f},
        {1.0f, 1.0f, {2, 3, 0, 1}, -1.0f},
    };
    const uint32_t seeds[4] = {1, 2, 3, 4};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.flipX << " " << c.flipY);
        // Indexed by corner first and particle lane second, so order[1][2] is the source corner
        // that the third particle uses for its corner 1.
        int32_t order[4][4];
        // Only the first row, the x values, differs between the two corners: 0 in corner0 and 1 in
        // corner1. A swap therefore shows as a 1 in corner0[0].
        float corner0[3][4] = {{0, 0, 0, 0}}, corner1[3][4] = {{1, 1, 1, 1}};
        float sign[4];
        ApplyRandomFlip(c.flipX, c.flipY, seeds, order, corner0, corner1, sign);
        for (int e = 0; e < 4; ++e)
        {
            for (int corner = 0; corner < 4; ++corner)
                EXPECT_EQ(c.order[corner], order[corner][e]);
            EXPECT_EQ(c.sign, sign[e]);
            EXPECT_EQ(c.flipX > 0.0f ? 1.0f : 0.0f, corner0[0][e]); // the first two corners swap with x
        }
    }
}

TEST(ParticleVertexRecords, SpriteFramesOutsideTheListAreClampedAndTheLastFrameIsFollowedByTheFirst)
{
    ParticleGeometryParams params = IdentityParams();
    params.frameCount = 2.0f;
    // Two sprites, and a third record behind them that no frame may reach.
    SpriteUVInfo sprites[3] = {};
    // Sprite i covers u from 0.1i to 0.1i + 0.05. The third one starts at 0.2, a value none of the
    // expectations contain, so reading past the list would be noticed.
    for (int i = 0; i < 3; ++i)
    {
        sprites[i].uvMin = Vector2f(0.1f * float(i), 0.0f);
        sprites[i].uvMax = Vector2f(0.1f * float(i) + 0.05f, 1.0f);
    }
    // With two sprites, -0.5 is held at sprite 0, while 2.0 and 7.5 are held at sprite 1, the
    // last. Frame 1.0 is in range, but its next frame would be 2, so the second set of coordinates
    // wraps to sprite 0.
    const float frames[4] = {-0.5f, 1.0f, 2.0f, 7.5f};
    QuadUVs uv, uv2;
    SetDefaultQuadUVs(uv);
    SetDefaultQuadUVs(uv2);
    ComputeTextureSheetUVs(params, frames, 3u, true, sprites, 2, false, uv, uv2);
    const float expectedU[4] = {0.0f, 0.1f, 0.1f, 0.1f};
    const float expectedNextU[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // after the last frame comes frame 0
    for (int e = 0; e < 4; ++e)
    {
        SCOPED_TRACE(frames[e]);
        // The first index is the corner, the second the particle lane. Corner 0 takes the minimum
        // u with the maximum v, and corner 2, diagonally opposite, the maximum u with the minimum
        // v.
        EXPECT_FLOAT_EQ(expectedU[e], uv.u[0][e]);
        EXPECT_FLOAT_EQ(1.0f, uv.v[0][e]);
        EXPECT_FLOAT_EQ(expectedU[e] + 0.05f, uv.u[2][e]);
        EXPECT_FLOAT_EQ(0.0f, uv.v[2][e]);
        EXPECT_FLOAT_EQ(expectedNextU[e], uv2.u[0][e]);
    }

    // Grid mode, 4 x 2 tiles: frame 5 is row 1, column 1.
    params.geometryFlags = 4u | (2u << kGeometryTilesYShift);
    params.frameCount = 8.0f;
    const float grid[4] = {5.0f, 0.0f, 0.0f, 0.0f};
    ComputeTextureSheetUVs(params, grid, 1u, false, nullptr, 0, true, uv, uv2);
    // Column 1 of 4 spans u from 0.25 to 0.5. Rows count from the top while v grows upwards, so
    // row 1 of 2 is the lower half, v from 0 to 0.5. Lane 0 still held sprite coordinates from the
    // earlier call, which must be replaced.
    EXPECT_FLOAT_EQ(0.25f, uv.u[0][0]);
    EXPECT_FLOAT_EQ(0.5f, uv.u[1][0]);
    EXPECT_FLOAT_EQ(0.5f, uv.v[0][0]);
    EXPECT_FLOAT_EQ(0.0f, uv.v[3][0]);
}

// The writer's vertices in the fixed 36-byte layout.
struct FixedVertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
};
// The tests lay this struct over the writer's raw bytes, so any padding would shift the later
// fields: 12 + 12 + 4 + 8 = 36.
static_assert(sizeof(FixedVertex) == 36, "the fixed particle vertex is 36 bytes");

TEST(ParticleBillboardWriter, FiveViewAlignedParticlesWriteTwoGroupsOfFixedVerticesAroundTheirCentres)
{
    ParticleSystemParticles particles;
    MakeParticles(particles, 5);
    particles.m_StartSize[0][1] = 2.0f;
    particles.m_AgePercent[2] = 100.0f; // lived out: a point
    particles.m_Rotation[2][3] = 1.5707964f;
    ParticleGeometryParams params = IdentityParams();
    ParticleRendererSettings settings;
    // Custom streams off: the fixed vertex whatever the list says.
    settings.useCustomVertexStreams = false;
    // Center and VertexID would take 12 + 4 = 16 texture-coordinate bytes if the list were used.
    // The vertices must come out in the fixed layout all the same.
    const uint8_t list[] = {kStreamPosition, kStreamCenter, kStreamVertexID, kStreamTangent, kStreamEnd};
    std::memcpy(settings.effectiveStreams, list, sizeof(list));
    settings.texCoordBytes = 16;
    settings.vertexStride = 36;
    Scratch scratch(particles);

    std::vector<FixedVertex> out(40);
    // The fill pattern marks the bytes the writer does not touch. Five particles round up to eight
    // quads, or 32 vertices, which leaves vertices 32 to 39 as a guard.
    std::memset(out.data(), 0xCD, out.size() * sizeof(FixedVertex));
    WriteBillboardQuadsSimple(reinterpret_cast<uint8_t*>(out.data()), params, settings, particles, scratch.scratch, nullptr, 0, false);
    // 32 vertices written (two groups of four), nothing behind them.
    uint8_t untouched[sizeof(FixedVertex)];
    std::memset(untouched, 0xCD, sizeof(untouched));
    EXPECT_EQ(0, std::memcmp(untouched, &out[32], sizeof(FixedVertex)));

    struct Corner
    {
        float x, y;
        float u, v;
    };
    // Offsets from the centre for size 1, clockwise from the top left with y pointing up, each
    // with its texture coordinate.
    const Corner corners[4] = {{-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}, {0.5f, -0.5f, 1, 0}, {-0.5f, -0.5f, 0, 0}};
    for (size_t p = 0; p < 5; ++p)
    {
        // Particle 1 has start size 2. Particle 2 has reached 100 percent of its life, so its four
        // corners are expected to fall together on its centre.
        const float scale = p == 1 ? 2.0f : p == 2 ? 0.0f : 1.0f;
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(testing::Message() << "particle " << p << " corner " << k);
            const FixedVertex& v = out[4 * p + size_t(k)];
            // A quarter turn moves each corner to the next one's place.
            const Corner& at = p == 3 ? corners[(k + 1) % 4] : corners[k];
            EXPECT_NEAR(float(p) + at.x * scale, v.position[0], 1e-5f);
            EXPECT_NEAR(at.y * scale, v.position[1], 1e-5f);
            EXPECT_EQ(-5.0f, v.position[2]);
            // The texture coordinate belongs to the corner index and not to the place the corner
            // was turned to, so particle 3 shows its image rotated.
            EXPECT_EQ(corners[k].u, v.uv[0]);
            EXPECT_EQ(corners[k].v, v.uv[1]);
            EXPECT_EQ(uint8_t(10 * p), v.color[0]);
            EXPECT_EQ(0x1E, v.color[1]);
            EXPECT_EQ(0x14, v.color[2]);
            EXPECT_EQ(0x28, v.color[3]);
        }
    }
}

TEST(ParticleBillboardWriter, SizeLimitsHoldTheHalfExtents)
{
    struct Case
    {
        float minLimit, maxLimit;
        float half;
    };
    // The size is 2, so the free half extent is 1. An upper limit of 0.5 gives 0.25 and a lower
    // limit of 3 gives 1.5. An upper limit of -1 does not bind beside a lower limit of 0 or 3, but
    // beside a lower limit of -1 the quad shrinks to a point.
    const Case cases[] = {{0.0f, 0.5f, 0.25f}, {3.0f, -1.0f, 1.5f}, {-1.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minLimit << " " << c.maxLimit);
        ParticleSystemParticles particles;
        MakeParticles(particles, 1);
        particles.m_StartSize[0][0] = 2.0f;
        ParticleGeometryParams params = IdentityParams();
        params.orthographicSizeLimits[0] = c.minLimit;
        params.orthographicSizeLimits[1] = c.maxLimit;
        ParticleRendererSettings settings;
        Scratch scratch(particles);
        std::vector<FixedVertex> out(16);
        WriteBillboardQuadsSimple(reinterpret_cast<uint8_t*>(out.data()), params, settings, particles, scratch.scratch, nullptr, 0, false);
        // Vertex 1 is the top right corner and the particle sits at x = 0, y = 0, so its
        // coordinates are the half extents themselves.
        EXPECT_NEAR(c.half, out[1].position[0], 1e-5f);
        EXPECT_NEAR(c.half, out[1].position[1], 1e-5f);
    }
}

TEST(ParticleBillboardWriter, CustomStreamsCarryTheRecordAndTheCornerFields)
{
    ParticleSystemParticles particles;
    MakeParticles(particles, 1);
    ParticleRendererSettings settings;
    settings.useCustomVertexStreams = true;
    const uint8_t list[] = {kStreamPosition, kStreamColor, kStreamUV, kStreamCenter, kStreamVertexID, kStreamEnd};
    std::memcpy(settings.effectiveStreams, list, sizeof(list));
    // UV 8, Center 12 and VertexID 4. With position 12 and colour 4 this gives the 40 bytes of
    // CustomVertex, whose fields stand in the order of the list.
    settings.texCoordBytes = 8 + 12 + 4;
    Scratch scratch(particles);
    struct CustomVertex
    {
        float position[3];
        uint8_t color[4];
        float uv[2];
        float centre[3];
        float id;
    };
    static_assert(sizeof(CustomVertex) == 40, "stride 40");
    std::vector<CustomVertex> out(16);
    WriteBillboardQuadsSimple(reinterpret_cast<uint8_t*>(out.data()), IdentityParams(), settings, particles, scratch.scratch, nullptr, 0, false);
    const float u[4] = {0, 1, 1, 0};
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        // UV and VertexID change from corner to corner, while centre and colour come from the
        // particle's record and repeat on its four vertices.
        EXPECT_EQ(float(k), out[size_t(k)].id);
        EXPECT_EQ(u[k], out[size_t(k)].uv[0]);
        EXPECT_EQ(0.0f, out[size_t(k)].centre[0]);
        EXPECT_EQ(-5.0f, out[size_t(k)].centre[2]);
        EXPECT_EQ(0x1E, out[size_t(k)].color[1]);
    }
}
} // namespace
