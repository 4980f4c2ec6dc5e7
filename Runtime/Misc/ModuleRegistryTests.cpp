#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/InputLegacyModule.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/Transform.h"

namespace
{
int g_ModulesInitializedCalls = 0;
ModuleRegistry* g_ModulesInitializedRegistry = nullptr;

void RecordModulesInitialized(ModuleRegistry& registry)
{
    ++g_ModulesInitializedCalls;
    g_ModulesInitializedRegistry = &registry;
}

struct ExpectedPair
{
    ClassID type;
    ClassID requiredType;
};
}

TEST(ModuleRegistry, InitializeModulesRegistersEveryModuleOnceAndNotifiesOnce)
{
    ModuleRegistry& registry = GetModuleRegistry();
    const bool wasInitialized = registry.IsInitialized();
    g_ModulesInitializedCalls = 0;
    registry.GetModulesInitializedCallbacks().Register(&RecordModulesInitialized);

    registry.InitializeModules();
    registry.InitializeModules();

    EXPECT_TRUE(registry.IsInitialized());
    EXPECT_EQ(wasInitialized ? 0 : 1, g_ModulesInitializedCalls);
    if (!wasInitialized)
    {
        EXPECT_EQ(&registry, g_ModulesInitializedRegistry);
    }
    registry.GetModulesInitializedCallbacks().Unregister(&RecordModulesInitialized);

    // The jobs module, then the module list from Core to ScreenCapture (the empty first module
    // registers nothing; particle systems, physics, 2D physics, animation, audio, UI, text rendering, video, the
    // immediate-mode GUI, TLS, web requests, the connect settings, Game Center and analytics belong to libraries above
    // this one: the TLS
    // module, early and again at the list's end, and the web request module are bound only with
    // the networking library). Only the built modules, core, jobs, the legacy input, JSON
    // serialization and screen capture, register initialise and clean-up callbacks.
    const std::vector<const ComponentRequirementList*> expected = {nullptr,
                                                                   &GetCoreComponentRequirements(),
                                                                   &GetInputLegacyComponentRequirements(),
                                                                   &GetImageConversionComponentRequirements(),
                                                                   &GetJSONSerializeComponentRequirements(),
                                                                   &GetScreenCaptureComponentRequirements()};
    const dynamic_array<const ComponentRequirementList*>& lists = registry.GetComponentRequirementLists();
    ASSERT_EQ(expected.size(), lists.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        if (expected[i] != nullptr)
        {
            EXPECT_EQ(expected[i], lists[i]);
        }
    }
    // The jobs module's table is empty.
    EXPECT_EQ(0u, lists[0]->count);
    EXPECT_EQ(nullptr, lists[0]->entries);
    EXPECT_EQ(expected.size(), registry.GetEarlyCallbacks().GetCount());
    EXPECT_EQ(5u, registry.GetInitializeCallbacks().GetCount());
    EXPECT_EQ(5u, registry.GetCleanupCallbacks().GetCount());
}

// The module list registers once: a second RegisterAllModules, also with a module bound since,
// registers nothing. A binding of a name outside the list is reported when added.
TEST(ModuleRegistry, ModuleListRegistersOnceAndBindsByName)
{
    ModuleRegistry& registry = GetModuleRegistry();
    registry.InitializeModules();
    const size_t lists = registry.GetComponentRequirementLists().size();
    static int s_LateRegistrations = 0;
    static const ModuleBinding kLate[] = {{"UI", [] { ++s_LateRegistrations; }}, {"NoSuchModule", [] { ++s_LateRegistrations; }}};
    // The list is added once per process; a repeated run adds it again, which is ignored silently.
    static bool s_Added = false;
    TestConsoleCapture capture;
    AddModuleBindings(kLate, std::size(kLate));
    EXPECT_EQ(std::string::npos, capture.GetText().find("Module UI is bound")) << capture.GetText();
    EXPECT_EQ(!s_Added, capture.GetText().find("Module NoSuchModule is bound but not in the module list") != std::string::npos) << capture.GetText();
    s_Added = true;

    RegisterAllModules();
    registry.InitializeModules();
    EXPECT_EQ(0, s_LateRegistrations);
    EXPECT_EQ(lists, registry.GetComponentRequirementLists().size());
    EXPECT_EQ(lists, registry.GetEarlyCallbacks().GetCount());
}

// The legacy input module's initialise installs the mouse-event step once per initialisation: a
// step replaced after it stays until the clean-up lets the next initialise install it again.
TEST(ModuleRegistry, ModuleCallbacksSetAndClearTheirFlagOnce)
{
    ModuleRegistry& registry = GetModuleRegistry();
    registry.InitializeModules();
    PlayerLoopStepFunction& slot = GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("PreUpdate/SendMouseEvents")];
    const PlayerLoopStepFunction saved = slot;
    slot = nullptr;

    registry.GetEarlyCallbacks().Invoke();
    registry.GetInitializeCallbacks().Invoke();
    EXPECT_EQ(&InputLegacyMouseEventStep, slot);
    slot = nullptr;
    registry.GetInitializeCallbacks().Invoke();
    EXPECT_EQ(nullptr, slot);
    EXPECT_TRUE(IsCoreModuleInitialized());
    EXPECT_TRUE(IsJobsModuleInitialized());
    EXPECT_TRUE(IsInputLegacyModuleInitialized());

    registry.GetCleanupCallbacks().Invoke();
    registry.GetCleanupCallbacks().Invoke();
    EXPECT_FALSE(IsCoreModuleInitialized());
    EXPECT_FALSE(IsJobsModuleInitialized());
    EXPECT_FALSE(IsInputLegacyModuleInitialized());
    registry.GetInitializeCallbacks().Invoke();
    EXPECT_EQ(&InputLegacyMouseEventStep, slot);
    registry.GetCleanupCallbacks().Invoke();
    slot = saved;
}

TEST(ModuleRegistry, CoreTableNamesItsPairsInOrder)
{
    constexpr ClassID kNever = -1;
    const ExpectedPair expected[] = {
        {20, 4},
        {124, 20},
        {kNever, 4},
        {96, 4},
        {120, 4},
        {25, 4},
        {108, 4},
        {108, 4},
        {33, 4},
        {kNever, 4},
        {kNever, 4},
        {23, 4},
        {133, 4},
        {kNever, 4},
        {92, 20},
        {212, 4},
        {212, 4},
        {kNever, 4},
    };
    const ComponentRequirementList& table = GetCoreComponentRequirements();
    ASSERT_EQ(std::size(expected), table.count);
    for (size_t i = 0; i < table.count; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].type, table.entries[i].type->classID);
        EXPECT_EQ(expected[i].requiredType, table.entries[i].requiredType->classID);
        if (expected[i].type == kNever)
        {
            EXPECT_FALSE(table.entries[i].type->HasRuntimeTypeIndex());
        }
    }

    // Registered classes are their own records; the others stay placeholders on every read.
    EXPECT_EQ(&Transform::GetClassTypeStatic(), table.entries[0].requiredType);
    EXPECT_TRUE(table.entries[0].requiredType->HasRuntimeTypeIndex());
    const ClassType* camera = table.entries[0].type;
    EXPECT_EQ(camera, GetCoreComponentRequirements().entries[0].type);
    if (FindClassTypeByClassID(20) == nullptr)
    {
        EXPECT_FALSE(camera->HasRuntimeTypeIndex());
    }
}

// Every module's table by class number (-1: a class this system never names), in order; the
// getters return the same record on every call.
TEST(ModuleRegistry, ModuleTablesNameTheirPairsInOrder)
{
    constexpr ClassID kNever = -1;
    constexpr ClassID kTransform = 4, kMeshRenderer = 23, kRigidbody2D = 50, kRigidbody = 54, kAudioBehaviour = 180;
    std::vector<ExpectedPair> physics2D = {{kRigidbody2D, kTransform}};
    for (int i = 0; i < 6; ++i)
        physics2D.push_back({kNever, kTransform});
    for (int i = 0; i < 12; ++i)
    {
        physics2D.push_back({kNever, kTransform});
        physics2D.push_back({kNever, kRigidbody2D});
    }
    physics2D.push_back({kNever, kRigidbody2D});
    struct Case
    {
        const char* module;
        const ComponentRequirementList& (*getter)();
        std::vector<ExpectedPair> pairs;
    };
    const Case cases[] = {
        {"Animation", &GetAnimationComponentRequirements, std::vector<ExpectedPair>(6, ExpectedPair{kNever, kTransform})},
        {"Audio",
         &GetAudioComponentRequirements,
         {{81, kTransform},
          {82, kTransform},
          {kNever, kTransform},
          {kNever, kAudioBehaviour},
          {kNever, kAudioBehaviour},
          {kNever, kAudioBehaviour},
          {kNever, kAudioBehaviour},
          {kNever, kAudioBehaviour},
          {kNever, kAudioBehaviour}}},
        {"ParticleSystem", &GetParticleSystemComponentRequirements, {{198, kTransform}, {199, kTransform}, {199, kTransform}, {kNever, kTransform}}},
        {"Physics",
         &GetPhysicsComponentRequirements,
         {{kRigidbody, kTransform},
          {56, kTransform},
          {kNever, kTransform},
          {64, kTransform},
          {kNever, kTransform},
          {65, kTransform},
          {kNever, kTransform},
          {kNever, kRigidbody},
          {kNever, kRigidbody},
          {kNever, kRigidbody},
          {kNever, kRigidbody},
          {kNever, kRigidbody},
          {kNever, kRigidbody},
          {kNever, kRigidbody}}},
        {"Physics2D", &GetPhysics2DComponentRequirements, physics2D},
        {"TextRendering", &GetTextRenderingComponentRequirements, {{kNever, kTransform}, {kNever, kTransform}, {kNever, kMeshRenderer}}},
        {"Video", &GetVideoComponentRequirements, {{328, kTransform}}},
        {"ImageConversion", &GetImageConversionComponentRequirements, {}},
        {"InputLegacy", &GetInputLegacyComponentRequirements, {}},
        {"JSONSerialize", &GetJSONSerializeComponentRequirements, {}},
        {"ScreenCapture", &GetScreenCaptureComponentRequirements, {}},
        {"TLS", &GetTLSComponentRequirements, {}},
        {"VuzadConnect", &GetVuzadConnectComponentRequirements, {}},
        {"VuzadWebRequest", &GetVuzadWebRequestComponentRequirements, {}},
        {"GameCenter", &GetGameCenterComponentRequirements, {}},
        {"IMGUI", &GetIMGUIComponentRequirements, {}},
        {"VuzadAnalytics", &GetVuzadAnalyticsComponentRequirements, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.module);
        const ComponentRequirementList& table = c.getter();
        EXPECT_EQ(&table, &c.getter());
        ASSERT_EQ(c.pairs.size(), table.count);
        if (table.count == 0)
        {
            EXPECT_EQ(nullptr, table.entries);
        }
        for (size_t i = 0; i < table.count; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.pairs[i].type, table.entries[i].type->classID);
            EXPECT_EQ(c.pairs[i].requiredType, table.entries[i].requiredType->classID);
        }
    }
}
