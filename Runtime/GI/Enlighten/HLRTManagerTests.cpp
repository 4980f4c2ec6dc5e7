/*
 * Runs the update manager, its thread group and one small system end to end, without an atlas.
 * SolvedSystem reads a workspace and a core from generated files, binds an 8 x 8 texel buffer as
 * the irradiance output, and sets a uniform environment and albedo so that the result can be
 * worked out by hand. Solve queues an update and waits for it, after which the tests decode the
 * texels. Other tests look at refused texture formats, shutdown with work pending, and the
 * lifetime of the update thread.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>
#include "Platform/GIKit/GIKitFileWriter.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/VuzadGPUTextureUpdater.h"
#include "Runtime/GI/GIModule.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
const Geo::GeoGuid kSystem{11, 12};
const Geo::GeoGuid kEnvironment{21, 22};
constexpr int32_t kSize = 8;
constexpr float kPi = 3.14159265358979323846f;

// One system of one kit manager solving into a texel buffer of its own.
struct SolvedSystem
{
    explicit SolvedSystem(int32_t workers, int32_t irradianceTextureFormat = 22)
        : texels(kSize * kSize, 0)
    {
        RegisterGILibrary();
        const GIKitFiles::Bytes workspaceFile = GIKitFiles::InputWorkspaceFile(kSystem);
        const GIKitFiles::Bytes coreFile = GIKitFiles::RadSystemCoreFile(kSystem, kSize, kSize);
        GIKitFiles::MemoryStream workspaceStream(workspaceFile);
        GIKitFiles::MemoryStream coreStream(coreFile);
        workspace = Enlighten::ReadInputWorkspace(workspaceStream, Enlighten::kAllBlocks);
        core = Enlighten::ReadRadSystemCore(coreStream, 4);
        manager = HLRTManager::Create(MakeUpdateManagerProperties(irradianceTextureFormat, 0, HLRTThreadGroup::Create(workers)));
        Enlighten::CpuSystem* created = manager->AllocateSystem(workspace, nullptr, 1);
        // The downcast holds because HLRTManager::CreateSystem constructs an AtlasedSystem for
        // each system.
        system = static_cast<AtlasedSystem*>(created);
        EXPECT_TRUE(manager->AddSystemToUpdateManager(created));
        const int32_t code = GetGIOutputFormatCode(0, irradianceTextureFormat);
        // A texel takes 4 bytes, so the row pitch is 8 * 4 = 32 bytes. The kit writes straight
        // into the vector, which must not be resized afterwards.
        system->m_Textures[0] = VuzadGPUTexture::Create(VuzadGPUTextureUpdater::Create(code, kSize * 4, 0, texels.data(), 0, 0));
        Enlighten::IGpuTexture* textures[4] = {system->m_Textures[0], nullptr, nullptr, nullptr};
        // The format here has to match the irradiance format chosen by
        // MakeUpdateManagerProperties: 5 for texture format 22, otherwise 6.
        space = manager->AllocateSystemSolutionSpace(core, textures, irradianceTextureFormat == 22 ? 5 : 6);
        Enlighten::BaseSystem::SetSolutionSpaces(*system, space);
        manager->SetSystemEnvironment(kSystem, kEnvironment);
        std::vector<float> environment;
        // Six cube faces of 8 x 8 texels with four floats each make 384 texels, or 1536 floats.
        for (int i = 0; i < 6 * 8 * 8; ++i)
            environment.insert(environment.end(), {0.2f, 0.4f, 0.6f, 1.0f});
        manager->SetEnvironment(kEnvironment, 8, environment.data(), environment.size());
        Enlighten::AlbedoBuffer albedo;
        albedo.m_Albedo[0] = albedo.m_Albedo[1] = albedo.m_Albedo[2] = 0.5f;
        manager->SetSystemAlbedo(kSystem, Enlighten::SystemAlbedoData{nullptr, nullptr, &albedo, nullptr, nullptr, 1});
    }
    // The solution space goes first, since freeing it needs the manager. The workspace and core go
    // last, once the manager and its threads can no longer read them; the texel vector outlives
    // all of this as a member.
    ~SolvedSystem()
    {
        manager->FreeSolutionSpaces(&space, 1);
        manager->Release();
        Enlighten::FreeInputWorkspace(workspace);
        Enlighten::FreeRadSystemCore(core);
    }
    // Update may return with the solve still queued, so the texels must not be read before
    // FlushAndWait returns.
    void Solve()
    {
        manager->Update();
        manager->FlushAndWait();
    }

    std::vector<uint32_t> texels;
    Enlighten::InputWorkspace* workspace = nullptr;
    Enlighten::RadSystemCore* core = nullptr;
    HLRTManager* manager = nullptr;
    AtlasedSystem* system = nullptr;
    Enlighten::SolutionSpace* space = nullptr;
};

void ExpectEveryTexel(const std::vector<uint32_t>& texels, float r, float g, float b)
{
    for (size_t i = 0; i < texels.size(); ++i)
    {
        float rgb[3];
        Enlighten::DecodeRGB9E5(texels[i], rgb);
        // The tolerance fits the shared exponent's 9-bit mantissa: for a largest channel between 1
        // and 2 the step is 2 / 512 = 0.0039, so rounding can be off by about 0.00195.
        EXPECT_NEAR(rgb[0], r, 0.002f) << i;
        EXPECT_NEAR(rgb[1], g, 0.002f) << i;
        EXPECT_NEAR(rgb[2], b, 0.002f) << i;
    }
}
}

TEST(GIStandInSolver, TheEnvironmentTimesTheAlbedoIsWrittenAlikeByAnyNumberOfWorkers)
{
    ScopedLogCapture capture;
    std::vector<uint32_t> first;
    for (int32_t workers = 1; workers <= 8; ++workers)
    {
        SolvedSystem solved(workers);
        for (int run = 0; run < 10; ++run)
        {
            solved.Solve();
            if (first.empty())
                first = solved.texels;
            // The packed texels are compared bit for bit, so the way work is split between workers
            // must not change even the rounding.
            ASSERT_EQ(solved.texels, first) << workers << " workers, run " << run;
        }
        EXPECT_TRUE(solved.system->WasOutputWritten(0));
    }
    // Environment times albedo: 0.2, 0.4 and 0.6 times 0.5 give 0.1, 0.2 and 0.3.
    ExpectEveryTexel(first, 0.1f, 0.2f, 0.3f);
}

TEST(GIStandInSolver, AWhiteLightOfIntensityPiAddsOneWithoutTheAlbedo)
{
    ScopedLogCapture capture;
    SolvedSystem solved(2);
    Enlighten::LightRecord light;
    light.m_Key = 1;
    light.m_Colour[0] = light.m_Colour[1] = light.m_Colour[2] = 1.0f;
    // An intensity of pi cancels a division by pi, so the light adds exactly 1 to each channel:
    // 0.1 becomes 1.1. Had the albedo been applied, it would add 0.5.
    light.m_Intensity = kPi;
    solved.manager->AddLight(light);
    solved.Solve();
    ExpectEveryTexel(solved.texels, 1.1f, 1.2f, 1.3f);
    // The argument is the light's m_Key, and the next solve returns to the environment-only
    // values.
    solved.manager->RemoveLight(1);
    solved.Solve();
    ExpectEveryTexel(solved.texels, 0.1f, 0.2f, 0.3f);
}

TEST(GIStandInSolver, ATextureOfAnotherFormatIsNotAttached)
{
    ScopedLogCapture capture;
    // The manager asks for shared-exponent irradiance; an updater of the 8-bit code is refused.
    SolvedSystem solved(1, 22);
    Enlighten::IGpuTexture* textures[4] = {
        VuzadGPUTexture::Create(VuzadGPUTextureUpdater::Create(3, kSize * 4, 0, solved.texels.data(), 0, 0)), nullptr, nullptr, nullptr};
    Enlighten::SolutionSpace* other = solved.manager->AllocateSystemSolutionSpace(solved.core, textures, 5);
    Enlighten::BaseSystem::SetSolutionSpaces(*solved.system, other);
    // The refusal leaves the slot null; the solution space itself is still created and can be
    // bound.
    EXPECT_EQ(other->m_Textures[0], nullptr);
    ASSERT_FALSE(capture.GetEntries().empty());
    EXPECT_EQ(capture.GetEntries().back().message, "SetGpuTexture: incompatible texture format");
    textures[0]->Release();
    solved.manager->FreeSolutionSpaces(&other, 1);
}

// There is no expectation here: the test passes by returning, and a join that never finished would
// show up as a hang.
TEST(GIStandInSolver, ReleasingTheManagerWithAnUpdateQueuedJoinsItsThreads)
{
    ScopedLogCapture capture;
    SolvedSystem solved(4);
    for (int i = 0; i < 20; ++i)
        solved.manager->Update();
    // The destructor releases the manager while solves are still queued or running.
}

namespace
{
// The names of the process's threads as the system shows them.
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    // On Linux this directory has one entry per thread of the process, named by thread ID.
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return names;
    while (dirent* entry = readdir(tasks))
    {
        // This skips the "." and ".." entries.
        if (entry->d_name[0] == '.')
            continue;
        // A thread can end between the listing and this read; the open then fails and an empty
        // name is added, which matches no thread looked for.
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    closedir(tasks);
    return names;
}
}

TEST(GIStandInSolver, TheUpdateThreadIsNamedWhileTheManagerRuns)
{
    ScopedLogCapture capture;
    {
        SolvedSystem solved(1);
        solved.Solve();
        const std::vector<std::string> names = ThreadNames();
        // The kernel keeps at most 15 characters of a thread name, and "EnlightenUpdate" is
        // exactly 15 long, so the full name can be compared.
        EXPECT_EQ(std::count(names.begin(), names.end(), "EnlightenUpdate"), 1);
    }
    const std::vector<std::string> names = ThreadNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "EnlightenUpdate"), 0) << "released with its manager";
}
