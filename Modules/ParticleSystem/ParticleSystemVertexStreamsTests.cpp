// Vertex streams: the effective list and packed layout of default, custom and mesh renderers, the
// per-instance size of instanced mesh particles, the particle mesh choice and the mesh limits
// (the mesh class is bound beside the renderer tests).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Closes the ids with kStreamEnd so that a test need not write the terminator itself. The array
// has 47 entries and the terminator takes one, so a list may hold at most 46 ids.
ParticleRendererSettings CustomSettings(std::initializer_list<uint8_t> streams)
{
    ParticleRendererSettings settings;
    settings.useCustomVertexStreams = true;
    uint8_t* out = settings.vertexStreams;
    for (uint8_t id : streams)
        *out++ = id;
    *out = kStreamEnd;
    return settings;
}

// How many components a texture-coordinate channel carries; 0 means the layout leaves that channel
// unused.
uint8_t Dimension(const ParticleVertexChannels& channels, int32_t uvChannel)
{
    return channels.dimension[kVertexAttrTexCoord0 + uvChannel];
}

TEST(ParticleVertexStreams, TheDefaultLayoutIsPositionNormalColorAndOneTwoFloatChannel)
{
    ParticleRendererSettings settings;
    settings.vertexStreams[0] = kStreamCenter; // not used without custom streams
    ParticleVertexChannels channels;
    BuildParticleVertexLayout(settings, ParticleLayoutMesh(), false, &channels);
    // The terminator is part of the comparison, so a list that ran on past the UV stream would
    // fail too.
    const uint8_t expected[] = {kStreamPosition, kStreamNormal, kStreamColor, kStreamUV, kStreamEnd};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), settings.effectiveStreams));
    // 12 bytes of position, 12 of normal, 4 of colour and 8 for the two UV floats.
    EXPECT_EQ(36, settings.vertexStride);
    EXPECT_EQ(8, settings.texCoordBytes);
    EXPECT_EQ(1, settings.uvChannelCount);
    // 0x1B is 1 + 2 + 8 + 16: bits 0, 1, 3 and 4 are set and bit 2 stays clear.
    EXPECT_EQ(0x1Bu, channels.mask); // position, normal, colour, texture coordinate 0
    EXPECT_EQ(2, Dimension(channels, 0));
    EXPECT_EQ(kChannelFormatUNorm8, channels.format[kVertexAttrColor]);
    EXPECT_NE(0u, settings.layoutHash);
}

// Custom lists: components pack four to a channel; a 16-byte stream takes a channel of its own.
TEST(ParticleVertexStreams, CustomListsPackTheirComponents)
{
    struct Case
    {
        std::vector<uint8_t> streams;
        uint16_t stride;
        std::vector<uint8_t> dimensions; // per texture-coordinate channel
    };
    // Beyond the 12-byte position and the 4-byte colour, a stride counts the floats sent through
    // texture coordinates. In the first case UV, centre and vertex id make 2 + 3 + 1 = 6 floats,
    // or 24 bytes, so the stride is 12 + 4 + 24 = 40 and the six floats fill one channel of 4 and
    // one of 2.
    const Case cases[] = {
        {{kStreamPosition, kStreamColor, kStreamUV, kStreamCenter, kStreamVertexID}, 40, {4, 2}},
        {{kStreamPosition, kStreamAgePercent, kStreamStableRandomXYZW, kStreamSpeed}, 12 + 24, {4, 2}},
        {{kStreamPosition, kStreamCustom1XYZW, kStreamCustom2XYZW}, 12 + 32, {4, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "streams " << c.streams.size() << " stride " << c.stride);
        ParticleRendererSettings settings;
        settings.useCustomVertexStreams = true;
        std::copy(c.streams.begin(), c.streams.end(), settings.vertexStreams);
        settings.vertexStreams[c.streams.size()] = kStreamEnd;
        ParticleVertexChannels channels;
        BuildParticleVertexLayout(settings, ParticleLayoutMesh(), false, &channels);
        EXPECT_EQ(c.stride, settings.vertexStride);
        for (size_t k = 0; k < c.dimensions.size(); ++k)
            EXPECT_EQ(c.dimensions[k], Dimension(channels, int32_t(k))) << "channel " << k;
        // The channel after the last expected one must be empty, which catches components that
        // spilled over into a further channel.
        EXPECT_EQ(0, Dimension(channels, int32_t(c.dimensions.size())));
    }
}

TEST(ParticleVertexStreams, BadListsStopAtTheirEndAndSkipUnknownIds)
{
    // No End among the 47 entries: the walk stops after 46.
    ParticleRendererSettings open;
    open.useCustomVertexStreams = true;
    // Each entry is a valid one-float stream, so only the length limit can stop the walk, and the
    // stride divided by 4 tells how many entries were taken.
    std::fill(std::begin(open.vertexStreams), std::end(open.vertexStreams), uint8_t(kStreamSpeed));
    BuildParticleVertexLayout(open, ParticleLayoutMesh(), false, nullptr);
    EXPECT_EQ(46 * 4, open.vertexStride);
    // The last slot of the effective list is kept for the terminator, so a reader of that list
    // finds an end even when the stored list has none.
    EXPECT_EQ(kStreamEnd, open.effectiveStreams[46]);

    // An id past End is reported and left out.
    ParticleRendererSettings bad = CustomSettings({kStreamPosition, 99, kStreamNoiseSumX, kStreamNoiseImpulseXY});
    // The capture has to exist before the build, whose message it is meant to hold.
    TestConsoleCapture console;
    BuildParticleVertexLayout(bad, ParticleLayoutMesh(), false, nullptr);
    EXPECT_NE(std::string::npos, console.GetText().find("Unexpected Particle System vertex stream (99)")) << console.GetText();
    // Position gives 12, the single noise float 4 and the noise pair 8. Id 99 adds no bytes, and
    // the streams behind it still count, so an unknown id does not end the list.
    EXPECT_EQ(12 + 4 + 8, bad.vertexStride);
    EXPECT_EQ(1, bad.usesNoiseSum);
    EXPECT_EQ(1, bad.usesNoiseImpulse);
}

TEST(ParticleVertexStreams, MeshModeListsTheMeshChannels)
{
    ParticleRendererSettings settings;
    settings.renderMode = kParticleRenderMesh;
    ParticleLayoutMesh mesh;
    BuildParticleVertexLayout(settings, mesh, false, nullptr);
    EXPECT_EQ(kStreamEnd, settings.effectiveStreams[0]); // no cached mesh: nothing is drawn

    // The mesh description now decides the list: normals are present and there are two UV sets, so
    // kStreamNormal, kStreamUV and kStreamUV2 all appear.
    mesh.present = true;
    mesh.hasNormals = true;
    mesh.uvCount = 2;
    BuildParticleVertexLayout(settings, mesh, false, nullptr);
    const uint8_t copied[] = {kStreamPosition, kStreamNormal, kStreamColor, kStreamUV, kStreamUV2, kStreamEnd};
    EXPECT_TRUE(std::equal(std::begin(copied), std::end(copied), settings.effectiveStreams));
    EXPECT_EQ(8 + 12 + 12 + 4 + 16, settings.vertexStride);

    // The same settings are built a third time with instancing on, so the build must replace the
    // longer list left by the call before. Normals and UV sets drop out of the list and the
    // animation frame comes in.
    BuildParticleVertexLayout(settings, mesh, true, nullptr);
    const uint8_t instanced[] = {kStreamPosition, kStreamColor, kStreamAnimFrame, kStreamEnd};
    EXPECT_TRUE(std::equal(std::begin(instanced), std::end(instanced), settings.effectiveStreams));
    EXPECT_EQ(2, settings.uvChannelCount);
}

TEST(ParticleVertexStreams, InstancesCarryTheirTransformAndCustomStreams)
{
    for (const bool withPosition : {true, false})
    {
        SCOPED_TRACE(withPosition);
        const std::vector<uint8_t> list = withPosition ? std::vector<uint8_t>{kStreamPosition, kStreamColor, kStreamCustom1XYZW, kStreamEnd}
                                                       : std::vector<uint8_t>{kStreamColor, kStreamCustom1XYZW, kStreamEnd};
        uint32_t custom = 0;
        // Both lists must give the same 68 bytes: naming the position stream adds nothing to an
        // instance. The 16 bytes reported through custom are the four floats of the custom stream.
        EXPECT_EQ(68u, ParticleInstanceSize(list.data(), custom));
        EXPECT_EQ(16u, custom);
    }
    // The capacity is rounded up, here from 100 to 128, while no instances need no capacity at
    // all.
    EXPECT_EQ(128u, ParticleInstanceCapacity(100));
    EXPECT_EQ(0u, ParticleInstanceCapacity(0));
}

TEST(ParticleVertexStreams, AStoredMeshIndexIsClampedAndMinusOneFallsBackToTheSeed)
{
    ParticleSystemParticles particles;
    particles.EnableMeshIndex();
    particles.Resize(2);
    // With three meshes the highest index is 2, so a stored 7 must come out as 2.
    particles.m_MeshIndex[0] = 7;
    particles.m_MeshIndex[1] = -1;
    particles.m_RandomSeed[1] = 1135456673u; // x = 0: the hash is 1900727103 ^ (1900727103 >> 19)
    EXPECT_EQ(2u, ChooseParticleMesh(3, particles, 0));
    // The shift gives 3625 and the xor 1900725526, which leaves 1 when divided by 3. The middle
    // mesh is expected, a result that clamping -1 to either end of the range could not produce.
    const uint32_t h = 1900727103u ^ (1900727103u >> 19);
    EXPECT_EQ(h % 3u, ChooseParticleMesh(3, particles, 1));
}

// Keeps the meshes a test creates and destroys them after the test body, since the settings only
// point at them through cachedMeshes. Tests must not destroy these meshes themselves.
class ParticleMeshLimits : public testing::Test
{
protected:
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
    }
    // A readable mesh of vertexCount vertices and one triangle.
    Mesh* NewMesh(uint32_t vertexCount)
    {
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        // Recorded before it is filled, so that TearDown destroys the mesh even if a later step
        // reports a failure.
        m_Meshes.push_back(mesh);
        // All vertices lie at the origin because the limits depend on counts alone. The triangle
        // uses indices 0 to 2, so vertexCount must be at least 3.
        std::vector<Vector3f> positions(vertexCount, Vector3f(0, 0, 0));
        mesh->SetVertices(positions.data(), vertexCount);
        const uint32_t triangle[3] = {0, 1, 2};
        EXPECT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTopologyTriangles, false, 0));
        return mesh;
    }
    std::vector<Mesh*> m_Meshes;
};

TEST_F(ParticleMeshLimits, SixteenBitIndicesFitTheParticlesBelowTheLimitAndWarnOnce)
{
    ParticleRendererSettings settings;
    settings.renderMode = kParticleRenderMesh;
    settings.cachedMeshes[0] = NewMesh(300);
    ParticleSystemParticles particles;
    particles.Resize(300);
    ParticleMeshInfo info;
    TestConsoleCapture console;
    EXPECT_TRUE(BuildParticleMeshInfo(settings, nullptr, particles, false, 0, info));
    EXPECT_EQ(1, info.meshCount);
    // 300 particles of 300 vertices would need 90000, but 16-bit indices allow 65535. Only whole
    // particles are taken: 65535 / 300 gives 218, which is 65400 vertices and 654 indices.
    EXPECT_EQ(218u * 300u, info.totalVertexCount);
    EXPECT_EQ(218u * 3u, info.totalIndexCount);
    EXPECT_EQ(0, info.outputIndexFormat);
    EXPECT_NE(std::string::npos,
              console.GetText().find("Mesh particle system has too many vertices - some particles will be ignored (90000 exceeds limit of 65535)"))
        << console.GetText();
    // The info is filled again below, so what the first build holds is released before that.
    info.Release();

    // Everything fits with 32-bit indices, which the output then takes.
    TestConsoleCapture quiet;
    EXPECT_TRUE(BuildParticleMeshInfo(settings, nullptr, particles, true, 0, info));
    EXPECT_EQ(90000u, info.totalVertexCount);
    EXPECT_EQ(1, info.outputIndexFormat);
    EXPECT_EQ(std::string::npos, quiet.GetText().find("too many vertices"));
    info.Release();
}

TEST_F(ParticleMeshLimits, AThirtyTwoBitMeshOfTwoMakesThirtyTwoBitOutput)
{
    ParticleRendererSettings settings;
    settings.renderMode = kParticleRenderMesh;
    settings.cachedMeshes[0] = NewMesh(4);
    settings.cachedMeshes[1] = NewMesh(4);
    // The second mesh's indices are held as a 32-bit copy, as for meshes of 32-bit index format.
    dynamic_array<uint32_t> copies[4];
    // copies[1] belongs to cachedMeshes[1]. copies[0] stays empty, which leaves the first mesh on
    // 16-bit indices.
    copies[1].push_back(0);
    copies[1].push_back(1);
    copies[1].push_back(2);
    ParticleSystemParticles particles;
    particles.Resize(4);
    ParticleMeshInfo info;
    EXPECT_TRUE(BuildParticleMeshInfo(settings, copies, particles, true, 0, info));
    EXPECT_EQ(2, info.meshCount);
    EXPECT_EQ(0, info.meshes[0].indexFormat);
    EXPECT_EQ(1, info.meshes[1].indexFormat);
    // One 32-bit mesh is enough to widen the whole output, although 4 particles of 4 vertices
    // would fit 16-bit indices easily.
    EXPECT_EQ(1, info.outputIndexFormat);
    info.Release();
    // Without 32-bit index support the system cannot be drawn.
    EXPECT_FALSE(BuildParticleMeshInfo(settings, copies, particles, false, 0, info));
    info.Release();
}
}
