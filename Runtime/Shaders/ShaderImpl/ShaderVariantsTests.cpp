// Variant selection: scores, ties, the cache, failing keyword sets and the restarts of a pass's
// selection when a variant cannot be created on the device.
#include <gtest/gtest.h>
#include <cstring>
#include <optional>
#define XXH_INLINE_ALL
#include <xxhash.h>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderCompilerExtensionInterface.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/GfxDevice/DynamicVBOTestSupport.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/InstancingTestSupport.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/PassApplication.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Chosen clear of the keywords with a role of their own here: 5 to 7 for shadows, 25 for
// instancing and 40 for the test extensions.
constexpr int kA = 1, kB = 2, kC = 3;
// Lets a test tell a fresh creation attempt from an answer out of the cache or the failing list;
// the device fixture resets it.
int s_Creations = 0;

// Programs whose code is "bad" are created unsupported.
GpuProgram* CreateTestProgram(int32_t, const dynamic_array<uint8_t>& source, GpuProgramCreateOutput&)
{
    ++s_Creations;
    GpuProgram* program = new GpuProgram();
    // The length is compared first, so memcmp never reads past a shorter source.
    program->m_NotSupported = source.size() == 3 && std::memcmp(source.data(), "bad", 3) == 0;
    return program;
}

ShaderKeywordSet Set(std::initializer_list<int> keywords)
{
    ShaderKeywordSet set;
    for (int keyword : keywords)
        set.Enable(keyword);
    return set;
}

// The caller gets a raw pointer that AddVariant takes over. The terminating zero is left out of
// the code, so "bad" arrives as the exact three bytes CreateTestProgram looks for.
ShaderSubProgram* Variant(std::initializer_list<int> keywords, const char* code = "ok")
{
    const std::vector<uint8_t> bytes(code, code + std::strlen(code));
    return new ShaderSubProgram("Test", kShaderGpuProgramGLES3, bytes, Set(keywords), {});
}

// Programs are reference counted, so the smart pointer gives up its reference through Release
// rather than deleting a program something else may hold.
struct ProgramReleaser
{
    void operator()(ShaderProgram* program) const { program->Release(); }
};
typedef std::unique_ptr<ShaderProgram, ProgramReleaser> ProgramPtr;

ProgramPtr Program(std::initializer_list<ShaderSubProgram*> variants, int32_t stage = kShaderStageVertex)
{
    // The id 0 keeps the program from counting as an unused stage, which takes -1 together with an
    // empty variant list.
    ProgramPtr program(new ShaderProgram(int32_t(variants.size()), stage, 0));
    for (ShaderSubProgram* variant : variants)
        program->AddVariant(variant);
    return program;
}

// A device that takes prepared parameters, as the OpenGL ES device does: passes hand it their
// programs with the packed values.
class PreparedRecordingDevice : public RecordingGfxDevice
{
public:
    PreparedRecordingDevice() { SetTakesPreparedShaderParameters(true); }
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters, const uint8_t* const* packed) override
    {
        // The logged argument is 1 when a vertex program is bound and 0 otherwise, so a test can
        // look for the exact text.
        Log("SetShadersThreadable", int(programs[kShaderStageVertex] != nullptr));
        // A vertex program reading one texture and no values packs the end marker, the texture
        // count and the binding.
        const GpuProgramParameters* vertex = parameters[kShaderStageVertex];
        if (vertex != nullptr && packed[kShaderStageVertex] != nullptr && vertex->GetTextureParams().size() == 1 && vertex->GetValueParams().empty())
        {
            GfxTextureBinding binding;
            // The binding starts after the eight bytes of marker and count. It is copied out
            // because the packed bytes promise no alignment for a direct read.
            std::memcpy(&binding, packed[kShaderStageVertex] + 8, sizeof(binding));
            m_BoundTextures.push_back(binding.texture.m_ID);
        }
    }
    // The instance counts handed over with an empty buffer list.
    void SetConstantBuffers(const uint64_t*, const uint64_t*, int32_t count, int32_t instanceCount) override
    {
        if (count == 0)
            m_InstanceCounts.push_back(instanceCount);
    }
    std::vector<int32_t> m_InstanceCounts;
    std::vector<uint32_t> m_BoundTextures;
};

// A real GLES device whose program creator fails "bad" code; none installed otherwise.
class ShaderVariantDeviceTest : public ::testing::Test
{
protected:
    // The installed device and the creator are process-wide, and variants reach them only when
    // their program is created. They are therefore in place before a test builds any variant, and
    // the old caps are kept for TearDown.
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps().supportedGlslProgramTypes;
        GetGraphicsCaps().supportedGlslProgramTypes = 1u << kShaderGpuProgramGLES3;
        SetGLESGpuProgramCreator(CreateTestProgram);
        // A renderer other than the null one is essential: on the null device FindVariant accepts
        // invalid programs, and no failure could be observed.
        m_Device.SetRenderer(kGfxRendererOpenGLES3x);
        SetRealGfxDevice(&m_Device);
        s_Creations = 0;
    }
    // Leaves no real device behind, since the plain tests of this file build variants without one
    // and count on them being accepted unchecked.
    void TearDown() override
    {
        SetRealGfxDevice(nullptr);
        SetGLESGpuProgramCreator(nullptr);
        GetGraphicsCaps().supportedGlslProgramTypes = m_SavedCaps;
    }

    PreparedRecordingDevice m_Device;
    uint32_t m_SavedCaps = 0;
};
}

// Covers the score by itself and then the choice built on it: with scores 0, 1 and -14 the middle
// variant wins.
TEST(ShaderVariants, ScoresPreferSharedKeywordsAndPunishExtraOnes)
{
    const ShaderKeywordSet requested = Set({kA, kB});
    EXPECT_EQ(ShaderProgram::Score(Set({}), requested), 0);
    EXPECT_EQ(ShaderProgram::Score(Set({kA}), requested), 1);
    // Two shared keywords give 2 and the extra one costs 16.
    EXPECT_EQ(ShaderProgram::Score(Set({kA, kB, kC}), requested), -14);

    ShaderSubProgram* best = Variant({kA});
    ProgramPtr program = Program({Variant({}), best, Variant({kA, kB, kC})});
    ShaderKeywordSet failed;
    // Starting from true and -1 shows that FindVariant writes both outputs itself on success.
    bool hasFailed = true;
    int32_t status = -1;
    EXPECT_EQ(program->FindVariant(requested, failed, hasFailed, status), best);
    EXPECT_EQ(status, kShaderVariantUsable);
    EXPECT_FALSE(hasFailed);
    // Answered from the cache the second time.
    EXPECT_EQ(program->FindVariant(requested, failed, hasFailed, status), best);
}

// The cache key is one 32-bit xxHash (seed 0x8F37154B) of the set's five words, the last word
// included.
TEST(ShaderVariants, TheCacheHashesAllFortyBytesOfTheSet)
{
    static_assert(sizeof(ShaderKeywordSet::m_Words) == 40, "a keyword set is 40 bytes");
    // Keyword 300 falls in the fifth 64-bit word, which covers 256 to 319. A hash stopping after
    // four words would give this set and the one with 301 the same value.
    const ShaderKeywordSet first = Set({kA, 300});
    EXPECT_EQ(ShaderKeywordSetHash()(first), size_t(XXH32(first.m_Words, 40, 0x8F37154Bu)));
    EXPECT_NE(ShaderKeywordSetHash()(first), ShaderKeywordSetHash()(Set({kA, 301})));
    // Keyword 319 is the very last bit, so the final byte has to take part as well.
    EXPECT_NE(ShaderKeywordSetHash()(first), ShaderKeywordSetHash()(Set({kA, 319})));
}

// Both variants share one keyword with the request and score 1, so their order decides.
TEST(ShaderVariants, TiesGoToTheEarlierVariantAndAnUnusedStageGivesNothing)
{
    ShaderSubProgram* first = Variant({kA});
    ProgramPtr program = Program({first, Variant({kB})});
    ShaderKeywordSet failed;
    bool hasFailed = false;
    int32_t status = -1;
    EXPECT_EQ(program->FindVariant(Set({kA, kB}), failed, hasFailed, status), first);

    // An id of -1 with no variants is an unused stage: null, yet usable, so a pass can go on
    // without it.
    ProgramPtr unused(new ShaderProgram(0, kShaderStageVertex, -1));
    EXPECT_EQ(unused->FindVariant(Set({kA}), failed, hasFailed, status), nullptr);
    EXPECT_EQ(status, kShaderVariantUsable);
    // The same empty list under id 0 is a failure, because a program was expected and nothing can
    // be chosen.
    ProgramPtr empty(new ShaderProgram(0, kShaderStageVertex, 0));
    EXPECT_EQ(empty->FindVariant(Set({kA}), failed, hasFailed, status), nullptr);
    EXPECT_EQ(status, kShaderVariantNone);
}

// Opens m_Cache's bucket count to the tests, as the results of FindVariant do not show the table's
// size.
class ShaderProgramTestAccess
{
public:
    static size_t CacheBuckets(const ShaderProgram& program) { return program.m_Cache.bucket_count(); }
};

namespace
{
constexpr int kReserved = 40;

// Extensions that reserved keyword kReserved and handle one stage.
class TestExtensions : public IShaderCompilerExtensions
{
public:
    // Installs itself on construction and clears the global pointer on destruction, so the
    // extensions last exactly as long as the object. Two at once would not work: the second
    // replaces the first, and either destructor leaves none installed.
    explicit TestExtensions(int32_t stage)
        : m_Stage(stage)
    {
        SetShaderCompilerExtensions(this);
    }
    ~TestExtensions() override { SetShaderCompilerExtensions(nullptr); }
    bool IsAnyReservedKeywordEnabled(const ShaderKeywordSet& keywords) override { return keywords.IsEnabled(kReserved); }
    bool HandlesStage(int32_t stage) override { return stage == m_Stage; }

private:
    int32_t m_Stage;
};
}

// A set is answered and cached, then a further variant arrives (as an extension's variants may);
// the same set asked again takes the cached variant unless the request holds a reserved keyword on
// a stage an extension handles and the cached variant holds none.
TEST(ShaderVariants, ACachedVariantWithoutAReservedKeywordDoesNotAnswerARequestHoldingOne)
{
    // The first row meets every condition for choosing again; the others each break one and must
    // keep the cached variant. The last column says which of the two variants answers the second
    // request.
    const struct
    {
        const char* name;
        bool installed;
        int32_t handledStage;
        std::initializer_list<int> first, added, requested;
        bool answeredByAdded;
    } cases[] = {
        {"reserved keyword on a handled stage", true, kShaderStageVertex, {}, {kReserved}, {kReserved}, true},
        {"reserved keyword on a stage no extension handles", true, kShaderStageFragment, {}, {kReserved}, {kReserved}, false},
        {"no extensions installed", false, kShaderStageVertex, {}, {kReserved}, {kReserved}, false},
        {"request without a reserved keyword", true, kShaderStageVertex, {}, {kA}, {kA}, false},
        {"cached variant holds a reserved keyword", true, kShaderStageVertex, {kReserved}, {kReserved, kA}, {kReserved, kA}, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Built afresh for each row and destroyed at its end, so a row with installed = false
        // really runs without extensions.
        std::optional<TestExtensions> extensions;
        if (row.installed)
            extensions.emplace(row.handledStage);
        ShaderSubProgram* first = Variant(row.first);
        ProgramPtr program = Program({first}, kShaderStageVertex);
        ShaderKeywordSet failed;
        bool hasFailed = false;
        int32_t status = -1;
        // The first variant is the sole candidate here, so it answers despite the missing keywords
        // and enters the cache under the requested set.
        ASSERT_EQ(program->FindVariant(Set(row.requested), failed, hasFailed, status), first);
        ShaderSubProgram* added = Variant(row.added);
        program->AddVariant(added);
        // In the first row {} is cached, so the request is scored again and {40} wins by 1 to 0.
        // In the last row the added variant would score 2 against 1, but the cached one holds
        // keyword 40 and is returned without scoring.
        EXPECT_EQ(program->FindVariant(Set(row.requested), failed, hasFailed, status), row.answeredByAdded ? added : first);
        EXPECT_EQ(status, kShaderVariantUsable);
    }
}

// The cache starts with 32 buckets and is back at 32 when removing variants empties it.
TEST(ShaderVariants, TheCacheStartsAndRestartsWithThirtyTwoBuckets)
{
    ProgramPtr program = Program({Variant({}), Variant({kA})});
    EXPECT_EQ(32u, ShaderProgramTestAccess::CacheBuckets(*program));
    ShaderKeywordSet failed;
    bool hasFailed = false;
    int32_t status = -1;
    // Forty different requests make forty entries, though only two variants answer them. The map
    // doubles to stay at most about half full, so it passes through 64, too small for forty, to
    // 128.
    for (int keyword = 0; keyword < 40; ++keyword)
        program->FindVariant(Set({keyword}), failed, hasFailed, status);
    EXPECT_EQ(128u, ShaderProgramTestAccess::CacheBuckets(*program));
    // Removing one variant drops all cached answers, including those that pointed at the variant
    // that stays.
    program->RemoveVariantsWithKeywords({Set({kA})});
    EXPECT_EQ(32u, ShaderProgramTestAccess::CacheBuckets(*program));
    EXPECT_EQ(1u, program->GetSubPrograms().size());
}

// Follows one request through failure, fallback and cache, with the creation counter showing which
// step tried to create a program.
TEST_F(ShaderVariantDeviceTest, AFailedSetIsAnsweredFromTheFailingListWithoutRetrying)
{
    ShaderSubProgram* fallback = Variant({});
    ShaderSubProgram* broken = Variant({kA}, "bad");
    ProgramPtr program = Program({fallback, broken});
    ShaderKeywordSet failed;
    bool hasFailed = false;
    int32_t status = -1;
    // Variant {1} scores 1 against 0 for the fallback, so it is tried first. It comes back with
    // kShaderVariantNone, and its keywords are reported as the failed set.
    EXPECT_EQ(program->FindVariant(Set({kA}), failed, hasFailed, status), broken);
    EXPECT_EQ(status, kShaderVariantNone);
    EXPECT_TRUE(hasFailed);
    EXPECT_TRUE(failed == Set({kA}));
    EXPECT_TRUE(program->IsFailing(Set({kA})));
    EXPECT_EQ(s_Creations, 1);

    // The set {1} is now marked failing, so the scan passes over the broken variant. The
    // fallback's program is created here, the second creation; the call after it is answered from
    // the cache and adds none.
    EXPECT_EQ(program->FindVariant(Set({kA}), failed, hasFailed, status), fallback);
    EXPECT_EQ(status, kShaderVariantUsable);
    EXPECT_EQ(program->FindVariant(Set({kA}), failed, hasFailed, status), fallback);
    EXPECT_EQ(s_Creations, 2);
}

// The broken vertex variant must cost the fragment stage its healthy {1} variant too, or the two
// stages could end up with different keyword sets.
TEST_F(ShaderVariantDeviceTest, APassRestartsAndDropsTheFailedSetFromEveryStage)
{
    ShaderSubProgram* plainVertex = Variant({});
    ShaderSubProgram* plainFragment = Variant({});
    ProgramPtr vertex = Program({plainVertex, Variant({kA}, "bad")}, kShaderStageVertex);
    ProgramPtr fragment = Program({plainFragment, Variant({kA})}, kShaderStageFragment);
    ShaderPass pass(kShaderPassNormal);
    pass.SetProgram(kShaderStageVertex, vertex.get());
    pass.SetProgram(kShaderStageFragment, fragment.get());

    ShaderSubProgram* out[ShaderPass::kStageSlots];
    // The owner may be null here because this selection succeeds and no recheck is scheduled for
    // it.
    EXPECT_EQ(pass.SelectPrograms(nullptr, Set({kA}), out), kShaderSelectUse);
    EXPECT_EQ(out[kShaderStageVertex], plainVertex);
    EXPECT_EQ(out[kShaderStageFragment], plainFragment);
    // The fragment stage's {A} variant conflicts with the failed vertex one and is gone.
    EXPECT_EQ(fragment->GetSubPrograms().size(), 1u);
    EXPECT_EQ(vertex->GetSubPrograms().size(), 1u);
    // Each stage still has its {} variant, so dropping {1} does not mark the pass as failed.
    EXPECT_FALSE(pass.HasVariantFailure());
}

// The single vertex variant is broken and there is no fallback, so each new round fails until the
// limit ends the loop.
TEST_F(ShaderVariantDeviceTest, TenFailuresSkipThePassAndScheduleARecheck)
{
    ProgramPtr vertex = Program({Variant({}, "bad")}, kShaderStageVertex);
    ShaderPass pass(kShaderPassNormal);
    pass.SetProgram(kShaderStageVertex, vertex.get());
    // The list of rechecks is shared by the whole process, so the test compares against its size
    // before the call.
    const size_t rechecks = Shader::GetScheduledRechecks().size();
    ShaderSubProgram* out[ShaderPass::kStageSlots];
    EXPECT_EQ(pass.SelectPrograms(nullptr, Set({kB}), out), kShaderSelectSkip);
    for (ShaderSubProgram* chosen : out)
        EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(Shader::GetScheduledRechecks().size(), rechecks + 1);
    // The first round tries the variant and marks it failing; the other nine find no candidate at
    // all, so ten failures cost one creation.
    EXPECT_EQ(s_Creations, 1);
}

// SetProgram itself turns the empty program away: the slot stays null and the pass is marked as
// failed before any selection.
TEST(ShaderVariants, AProgramWithoutVariantsIsNotInstalledAndFailsThePass)
{
    ProgramPtr none(new ShaderProgram(0, kShaderStageVertex, 0));
    ShaderPass pass(kShaderPassNormal);
    pass.SetProgram(kShaderStageVertex, none.get());
    EXPECT_EQ(pass.GetProgram(kShaderStageVertex), nullptr);
    EXPECT_TRUE(pass.HasVariantFailure());
}

namespace
{
// Passes applied and warmed up on the recording device: a shader of one subshader whose passes
// have usable vertex and fragment variants.
class PassApplyTest : public ShaderVariantDeviceTest
{
protected:
    // Adds to the base fixture a current device, a recording vertex buffer factory and a shader
    // with one empty subshader. The base runs first, as the passes built later need its program
    // creator and renderer.
    void SetUp() override
    {
        ShaderVariantDeviceTest::SetUp();
        SetGfxDevice(&m_Device);
        m_Factory = GetDynamicVBOFactory();
        // Draws() casts the device's dynamic buffer to the test type, so the factory has to be
        // swapped before the device makes its buffer.
        SetDynamicVBOFactory(CreateTestDynamicVBO);
        m_Shader = static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault));
        ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
        impl->subShaders.push_back(new SubShader());
        m_Shader->SetShaderImpl(impl);
        m_SavedLOD = GetGlobalMaximumLOD();
    }
    // Undoes SetUp from the inside out: the shader goes first, while the device is still current
    // and the programs its passes use still exist, then the programs, and the base fixture last.
    void TearDown() override
    {
        SetGlobalMaximumLOD(m_SavedLOD);
        DestroySingleObject(m_Shader);
        m_Programs.clear();
        SetDynamicVBOFactory(m_Factory);
        SetGfxDevice(nullptr);
        ShaderVariantDeviceTest::TearDown();
    }
    // The pass's device states are made on stateDevice (the fixture's device when null).
    ShaderPass& AddPass(SubShader& subShader, const char* vertexCode = "ok", ShaderPassKind kind = kShaderPassNormal,
                        GfxDevice* stateDevice = nullptr)
    {
        // The vertex program is pushed before the fragment one, so right after a call the vertex
        // program is the second to last entry of m_Programs. Several tests rely on that to reach
        // its variant.
        ShaderPass* pass = new ShaderPass(kind);
        m_Programs.push_back(Program({Variant({}, vertexCode)}, kShaderStageVertex));
        m_Programs.push_back(Program({Variant({})}, kShaderStageFragment));
        // As loading leaves them: parameters sized for packing, the vertex channels known.
        for (size_t i = m_Programs.size() - 2; i < m_Programs.size(); ++i)
            for (ShaderSubProgram* variant : m_Programs[i]->GetSubPrograms())
            {
                variant->GetParameters().CalculateBufferSize();
                // ApplyPass hands this mask back on success, which is where the 9 in the tests
                // comes from.
                variant->m_UsedVertexChannels = 9;
            }
        pass->SetProgram(kShaderStageVertex, m_Programs[m_Programs.size() - 2].get());
        pass->SetProgram(kShaderStageFragment, m_Programs.back().get());
        // The states are made up front under key 0. They belong to the device that will apply
        // them, which is why the recording test passes its client here.
        pass->AddCachedStates(stateDevice != nullptr ? *stateDevice : m_Device, 0, m_Sheet, m_Sheet);
        subShader.AddPass(pass);
        return *pass;
    }
    SubShader& FirstSubShader() { return *m_Shader->GetShaderImpl()->subShaders[0]; }
    // Keeps the calls that set a state and drops those that create one, so the result shows what
    // an application did, in order.
    std::vector<std::string> StateCalls() const
    {
        std::vector<std::string> calls;
        for (const std::string& call : m_Device.m_Calls)
            if (call.find("State") != std::string::npos && call.find("Create") == std::string::npos)
                calls.push_back(call);
        return calls;
    }
    size_t Draws() { return static_cast<TestDynamicVBO*>(m_Device.GetDynamicVBO())->m_Draws.size(); }

    Shader* m_Shader = nullptr;
    std::vector<ProgramPtr> m_Programs;
    ShaderPropertySheet m_Sheet;
    DynamicVBOFactory m_Factory = nullptr;
    int32_t m_SavedLOD = 0;
};
}

TEST_F(PassApplyTest, APassBindsItsVariantsThenSetsItsFourStates)
{
    ShaderPass& pass = AddPass(FirstSubShader());
    ShaderPassContext context;
    // Drops what adding the pass logged, so that the log holds the application alone.
    m_Device.m_Calls.clear();
    ShaderSubProgram* out[ShaderPass::kStageSlots] = {};
    EXPECT_EQ(9, pass.ApplyPass(0, m_Sheet, context, m_Shader, nullptr, out, nullptr));
    EXPECT_NE(nullptr, out[kShaderStageVertex]);
    EXPECT_EQ((std::vector<std::string>{"SetBlendState()", "SetDepthState()", "SetRasterState()", "SetStencilState(0)"}), StateCalls());
    EXPECT_NE(m_Device.m_Calls.end(), std::find(m_Device.m_Calls.begin(), m_Device.m_Calls.end(), "SetShadersThreadable(1)"));
    EXPECT_EQ(1u, m_Device.GetFrameStats().counters.setPassCalls);

    // Without stencil by passes only the reference reaches the device.
    context.applyStencilState = false;
    m_Device.m_Calls.clear();
    pass.ApplyPass(0, m_Sheet, context, m_Shader, nullptr, nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"SetBlendState()", "SetDepthState()", "SetRasterState()"}), StateCalls());
}

// Two passes that cannot be applied, one through a broken program and one through its kind, must
// both return -1 and leave the device's states alone.
TEST_F(PassApplyTest, FailingVariantsAndGrabPassesSetNoState)
{
    ShaderPass& broken = AddPass(FirstSubShader(), "bad");
    ShaderPass grab(kShaderPassGrab);
    ShaderPassContext context;
    m_Device.m_Calls.clear();
    // The vertex stage has no other variant, so selection gives up after its ten failures and the
    // pass is skipped before any state is set.
    EXPECT_EQ(-1, broken.ApplyPass(0, m_Sheet, context, m_Shader, nullptr, nullptr, nullptr));
    ShaderSubProgram* out[ShaderPass::kStageSlots];
    // The array starts with non-null junk, which is never dereferenced, to show that the grab pass
    // clears the entries rather than leaving them as they were.
    std::fill(out, out + ShaderPass::kStageSlots, reinterpret_cast<ShaderSubProgram*>(1));
    EXPECT_EQ(-1, grab.ApplyPass(0, m_Sheet, context, m_Shader, nullptr, out, nullptr));
    EXPECT_EQ(std::vector<ShaderSubProgram*>(ShaderPass::kStageSlots, nullptr), std::vector<ShaderSubProgram*>(out, out + ShaderPass::kStageSlots));
    EXPECT_TRUE(StateCalls().empty());
}

// The material asks for {2} while the context holds {1}. The single {} variant answers any
// request, so the check is on the context, which must be back at {1} after the call, and on both
// output arrays receiving the same choice.
TEST_F(PassApplyTest, AMaterialsKeywordsCountForTheCallOnly)
{
    ShaderPass& pass = AddPass(FirstSubShader());
    SharedMaterialData material(kMemShader);
    material.keywords.Enable(kB);
    ShaderPassContext context;
    context.keywords.Enable(kA);
    ShaderSubProgram* out[ShaderPass::kStageSlots] = {};
    ShaderSubProgram* copy[ShaderPass::kStageSlots] = {};
    ApplyMaterialPassWithKeywords(material, context, m_Shader, pass, out, copy);
    EXPECT_EQ(Set({kA}), context.keywords);
    EXPECT_EQ(out[kShaderStageVertex], copy[kShaderStageVertex]);
    EXPECT_NE(nullptr, copy[kShaderStageVertex]);
}

// Texture 5 is in the sheet while the list is recorded and 9 when it is called. The device must
// see both, in that order, which shows that the list looks the texture up again instead of keeping
// the recorded one.
TEST_F(PassApplyTest, AListRecordedAroundAPassBindsTheMaterialTextureOfEachCall)
{
    // A texture of a kind the device settles late: a recorded list takes it from each call's sheet.
    const int32_t name = FastPropertyName("_ListTex").index;
    m_Sheet.SetTextureByID(name, TextureID(5), 2, 1);
    // Switches to the threaded path before the client is built; the direct mode is restored at the
    // end, as the setting is global.
    SetActiveGfxThreadingMode(kGfxThreadingModeThreaded);
    GfxDeviceClient* client = VZ_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, 0, 1 << 20);
    // The client and its worker both get the fixture's device before the thread starts.
    client->AttachRealDevice(&m_Device);
    client->GetWorker()->SetRealDevice(&m_Device);
    client->GetWorker()->StartThread();
    ShaderPass& pass = AddPass(FirstSubShader(), "ok", kShaderPassNormal, client);
    ShaderSubProgram* vertex = m_Programs[m_Programs.size() - 2]->GetSubPrograms()[0];
    vertex->GetParameters().AddTextureParam("_ListTex", 0, 0, false, 2, nullptr);
    // AddPass sized the parameters before this texture was added, so the size is worked out again
    // before anything is packed.
    vertex->GetParameters().CalculateBufferSize();
    vertex->CreateGpuProgramNow();

    SetGfxDevice(client);
    ShaderPassContext context;
    client->BeginRecording();
    // The pass runs between the start and end of recording, so its texture becomes an entry of the
    // list that can be patched.
    EXPECT_EQ(9, pass.ApplyPass(0, m_Sheet, context, m_Shader, nullptr, nullptr, nullptr));
    const GfxRecordingContext& recording = client->GetRecordingContext();
    EXPECT_EQ(1u, recording.totals[kPatchTextures]);
    EXPECT_EQ(1u, recording.patches[kPatchTextures].size());
    for (const DisplayListPatch& patch : recording.patches[kPatchTextures])
    {
        EXPECT_EQ(name, patch.name);
        // The patch stores where the property lies in the sheet, so a sheet passed to Call must
        // have the same layout as the one recorded with.
        EXPECT_EQ(m_Sheet.FindPropertyOffset(name, kShaderPropertyTexture), patch.sheetOffset);
    }
    ThreadedDisplayList* list = nullptr;
    EXPECT_TRUE(client->EndRecording(&list, &m_Sheet));
    if (list != nullptr)
    {
        // Replaces the value under the same name after recording, which leaves the property's
        // place in the sheet as the patch expects it.
        m_Sheet.SetTextureByID(name, TextureID(9), 2, 1);
        list->Call(*client, &m_Sheet);
        list->Release();
    }
    // The worker is stopped before the device's bindings are read below, so the comparison does
    // not race with commands still being run.
    client->StopWorkerAndTakeDevice();
    SetGfxDevice(&m_Device);
    // The worker destroys the process's real device with itself: the fixture keeps its own.
    SetRealGfxDevice(nullptr);
    client->Destroy();
    SetRealGfxDevice(&m_Device);
    SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    // Gives the device back to the test's thread, so that TearDown can use it directly again.
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
    // The 5 comes from the pass applied during recording, the 9 from the list's replay.
    EXPECT_EQ((std::vector<uint32_t>{5, 9}), m_Device.m_BoundTextures);
}

// Draw counts show what a warm-up did: one draw for the first call, none for a repeated one and
// one more when forced.
TEST_F(PassApplyTest, AWarmUpDrawsEachListedVariantOnceUnlessForced)
{
    AddPass(FirstSubShader());
    ShaderVariantCollection collection;
    // Two entries with the same keywords but pass types 0 and 15; the second has to be passed over
    // without stopping the warm-up.
    collection.GetShaders()[PPtr<Shader>(m_Shader->GetInstanceID())] = {ShaderVariantCollection::Variant{Set({}), 0},
                                                                        ShaderVariantCollection::Variant{Set({}), 15}};
    collection.WarmUp(false);
    EXPECT_TRUE(collection.IsWarmedUp());
    // The pass type past 14 is skipped.
    EXPECT_EQ(1u, Draws());
    // The collection already counts as warmed up, so without force nothing is drawn.
    collection.WarmUp(false);
    EXPECT_EQ(1u, Draws());
    collection.WarmUp(true);
    EXPECT_EQ(2u, Draws());

    // A subshader above the global level of detail is skipped.
    FirstSubShader().m_LOD = 300;
    // The subshader's level 300 lies above the limit of 200. The call is forced, so the level of
    // detail is the only thing that can hold the draw back.
    SetGlobalMaximumLOD(200);
    collection.WarmUp(true);
    EXPECT_EQ(2u, Draws());
}

TEST_F(PassApplyTest, TheNullDeviceWarmsUpWithoutDrawing)
{
    AddPass(FirstSubShader());
    // Changed after the pass is built. The warm-up must still mark the collection as done, or it
    // would be tried again on each request.
    m_Device.SetRenderer(kGfxRendererNull);
    ShaderVariantCollection collection;
    collection.GetShaders()[PPtr<Shader>(m_Shader->GetInstanceID())] = {ShaderVariantCollection::Variant{Set({}), 0}};
    collection.WarmUp(false);
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_EQ(0u, Draws());
}

TEST_F(PassApplyTest, AnInstancedWarmUpDrawsInChunksOf32Instances)
{
    // These limits are process-wide, so they are saved here and put back right after the warm-up,
    // ahead of the checks.
    const uint32_t flags = GetInstancingSupportFlags(), size = GetInstancingMaxConstantBufferSize(), perDraw = GetInstancingMaxInstancesPerDraw();
    // The last argument allows 100 instances per draw, deliberately not a multiple of 32, so the
    // final step is a partial one.
    SetInstancingLimits(kInstancingSupported | kInstancingConstantBuffers | kInstancingPaddedCount, 65536, 100);
    ShaderPass& pass = AddPass(FirstSubShader());
    // Set by hand, because the variants AddPass builds carry no keywords that would mark the pass
    // as instanced.
    pass.m_HasInstancingVariant = true;
    GpuProgramParameters& parameters = m_Programs[m_Programs.size() - 2]->GetSubPrograms()[0]->GetParameters();
    AddTestInstancedBuffer(parameters, "VuzadInstancing", 0, 16, 2, {{"_Color", 0, 1, 4, 0}});
    // The instanced buffer was added after AddPass had sized the parameters, so the size is
    // brought up to date.
    parameters.CalculateBufferSize();
    ShaderVariantCollection collection;
    ShaderKeywordSet instancing;
    // Keyword 25 is the instancing keyword; it makes the listed variant an instanced one.
    instancing.Enable(25);
    collection.GetShaders()[PPtr<Shader>(m_Shader->GetInstanceID())] = {ShaderVariantCollection::Variant{instancing, 0}};
    collection.WarmUp(false);
    SetInstancingLimits(flags, size, perDraw);
    EXPECT_EQ(4u, Draws());
    // The instance count rises by 32 and stops at the limit of 100: 32, 64, 96, 100, one draw for
    // each. The closing 0 has no draw of its own, hence five counts for four draws.
    EXPECT_EQ((std::vector<int32_t>{32, 64, 96, 100, 0}), m_Device.m_InstanceCounts);
}
