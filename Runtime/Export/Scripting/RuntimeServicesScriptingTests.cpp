// The runtime-service calls through the managed runtime (player connection, native memory, batched
// jobs), the managed entry points the engine calls by name (culling-group events, the display list,
// the reflection-system hooks), and the managed faces over calls whose engine bodies come with
// later subsystems, against natives registered under the calls' names.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Modules/DSPGraph/IDSPGraph.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/Culling/CullingGroupManager.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/FormatQueryTestSupport.h"
#include "Runtime/Scripting/KeyboardNativesTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"

namespace
{
// Reading empties the log, so an answer covers just the calls since the previous read. Tests call
// it once up front to drop what earlier tests left behind.
std::string TakeRecordedCalls()
{
    std::string log = RecordedCalls();
    RecordedCalls().clear();
    return log;
}

// Each value is followed by a comma and the last comma is dropped: Joined(2, true) builds "2,1,"
// and returns "2,1". Booleans print as 0 or 1, and whole floats without a decimal point. At least
// one value is needed, since there must be a comma to remove.
template<typename... T>
std::string Joined(T... values)
{
    std::ostringstream text;
    ((text << values << ","), ...);
    std::string joined = text.str();
    joined.pop_back();
    return joined;
}

// What a managed call raised: "Class: message", or "" when it returned.
std::string Raised(ScriptingInvocation& invocation)
{
    // The exception is handed back as text for the test to compare, so it is kept out of the log,
    // where tests may be counting entries.
    invocation.m_LogException = false;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    if (exception == nullptr)
        return "";
    ScriptingObjectPtr object = reinterpret_cast<ScriptingObjectPtr>(exception);
    ScriptingExceptionPtr inner = nullptr;
    // A separate variable takes whatever reading the message might raise, so the exception being
    // described is not overwritten.
    const core::string message = ScriptingStringToCoreString(ScriptingInvocation(object, "get_Message").InvokeString(&inner));
    return std::string(ScriptingClassGetName(ScriptingObjectGetClass(object))) + ": " + message.c_str();
}

// For calls that have to succeed. An exception is recorded as a failure but does not stop the
// test, and the result is still returned.
ScriptingObjectPtr Invoke(ScriptingInvocation& invocation)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception);
    return result;
}

// Finds the managed method the way the engine does, by its slot in the core class table. The slot
// number is printed when the lookup gives nothing.
ScriptingMethodPtr CoreMethod(CoreScriptingSlot slot)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().MethodToInvoke(slot);
    EXPECT_NE(nullptr, method) << slot;
    return method;
}

// --- Natives of staged calls ---------------------------------------------------------------------

int32_t s_CursorLock = 0;
// The answer of both cubemap creation natives. It is shared by the whole binary, so a test that
// sets it to false has to set it back.
bool s_CreateAnswer = true;
// What the keyboard reports as its selection. Setting a selection only records the call and leaves
// these values alone, so a later read still gives 3,4.
int32_t s_Selection[2] = {3, 4};

void TestGLBegin(int32_t mode)
{
    RecordCall("begin " + std::to_string(mode));
}

void TestGLEnd()
{
    RecordCall("end");
}

void TestGLVertex3(float x, float y, float z)
{
    RecordCall("vertex " + Joined(x, y, z));
}

void TestGLTexCoord3(float x, float y, float z)
{
    RecordCall("texcoord " + Joined(x, y, z));
}

int32_t TestMaxInstanceCount()
{
    RecordCall("instance count");
    return 500;
}

void TestBlit2(ScriptingObjectPtr, ScriptingObjectPtr)
{
    RecordCall("blit");
}

// The textures and the material are ignored; only the pass and the target flag enter the log, so
// "blit 2,1" means pass 2 with the flag set.
void TestBlitMaterial5(ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, int32_t pass, bool setTarget)
{
    RecordCall("blit " + Joined(pass, setTarget));
}

// The mode is stored instead of logged, and the getter returns it, so the managed test can read
// back the value it wrote.
void TestSetLockState(int32_t mode)
{
    s_CursorLock = mode;
}

int32_t TestGetLockState()
{
    return s_CursorLock;
}

// The native pointer is logged only as present or absent, since its address would differ from run
// to run.
bool TestCubemapCreate(ScriptingObjectPtr, int32_t size, int32_t mipCount, int32_t format, int32_t flags, void* native)
{
    RecordCall("cube " + Joined(size, mipCount, format, flags, native != nullptr));
    return s_CreateAnswer;
}

bool TestCubemapArrayCreate(ScriptingObjectPtr, int32_t size, int32_t count, int32_t mipCount, int32_t format, int32_t flags)
{
    RecordCall("array " + Joined(size, count, mipCount, format, flags));
    return s_CreateAnswer;
}

// A view of the packed integers the managed side passes by pointer. Field order and the 32-bit
// width of each flag must match what it writes, because the cast in TestKeyboardCreate checks
// neither.
struct KeyboardArguments
{
    uint32_t keyboardType, autocorrection, multiline, secure, alert;
    int32_t characterLimit;
};

void* TestKeyboardCreate(int32_t* packed, ScriptingStringPtr text, ScriptingStringPtr placeholder)
{
    const KeyboardArguments* arguments = reinterpret_cast<const KeyboardArguments*>(packed);
    StringArgumentMarshal textArgument(text), placeholderArgument(placeholder);
    RecordCall("open " + Joined(arguments->keyboardType,
                                arguments->autocorrection,
                                arguments->multiline,
                                arguments->secure,
                                arguments->alert,
                                arguments->characterLimit,
                                textArgument.ToCoreString().c_str(),
                                placeholderArgument.ToCoreString().c_str()));
    // Static storage keeps the returned pointer valid for as long as managed code holds it, and
    // non-null, which TestKeyboardText looks at. There is nothing to free, so the destroy native
    // is empty.
    static int records[2];
    return &records[0];
}

void TestKeyboardDestroy(void*) {}

// Answers "shared" while the managed keyboard holds a native pointer. The six letters matter: the
// selection test takes its limits from this length. Each read is logged, so a test can tell
// whether the text was consulted.
ScriptingStringPtr TestKeyboardText(ScriptingObjectPtr self)
{
    RecordCall("text");
    return ScriptingStringNew(ScriptingObjectGetCachedPtr<void>(self) != nullptr ? "shared" : "none");
}

bool TestKeyboardActive(ScriptingObjectPtr)
{
    return false;
}

int32_t TestKeyboardStatus(ScriptingObjectPtr)
{
    return 2;
}

void TestKeyboardHideInput(bool hidden)
{
    RecordCall("hide " + std::to_string(hidden));
}

void TestKeyboardLimit(ScriptingObjectPtr, int32_t limit)
{
    RecordCall("limit " + std::to_string(limit));
}

void TestGetSelection(int32_t* start, int32_t* length)
{
    *start = s_Selection[0];
    *length = s_Selection[1];
}

void TestSetSelection(int32_t start, int32_t length)
{
    RecordCall("select " + Joined(start, length));
}

int32_t s_Platform = 8;
int32_t TestPlatform()
{
    return s_Platform;
}

// Only two coordinates arrive, and the null answer is what the managed caller reports as "null".
ScriptingObjectPtr TestHitTest(ScriptingObjectPtr, Vector2f* position)
{
    RecordCall("hit " + Joined(position->x, position->y));
    return nullptr;
}

void RegisterStagedNatives()
{
    // The initializer of the static runs once per process, so the many tests that come through
    // here register the names a single time.
    static const bool registered = [] {
        // The names must match the managed declarations exactly. The casts to plain pointers
        // discard the signatures, so a native whose parameters differ from its managed declaration
        // still compiles and goes wrong only when called.
        const std::pair<const char*, const void*> kNatives[] = {
            {"VuzadEngine.GUILayer::HitTest_Injected", reinterpret_cast<const void*>(&TestHitTest)},
            {"VuzadEngine.GL::Begin", reinterpret_cast<const void*>(&TestGLBegin)},
            {"VuzadEngine.GL::End", reinterpret_cast<const void*>(&TestGLEnd)},
            {"VuzadEngine.GL::Vertex3", reinterpret_cast<const void*>(&TestGLVertex3)},
            {"VuzadEngine.GL::TexCoord3", reinterpret_cast<const void*>(&TestGLTexCoord3)},
            {"VuzadEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount", reinterpret_cast<const void*>(&TestMaxInstanceCount)},
            {"VuzadEngine.Graphics::Blit2", reinterpret_cast<const void*>(&TestBlit2)},
            {"VuzadEngine.Graphics::Internal_BlitMaterial5", reinterpret_cast<const void*>(&TestBlitMaterial5)},
            {"VuzadEngine.Cursor::set_lockState", reinterpret_cast<const void*>(&TestSetLockState)},
            {"VuzadEngine.Cursor::get_lockState", reinterpret_cast<const void*>(&TestGetLockState)},
            {"VuzadEngine.Cubemap::Internal_CreateImpl", reinterpret_cast<const void*>(&TestCubemapCreate)},
            {"VuzadEngine.CubemapArray::Internal_CreateImpl", reinterpret_cast<const void*>(&TestCubemapArrayCreate)},
        };
        for (const auto& [name, function] : kNatives)
            ScriptingRegisterRawInternalCall(name, function);
        RegisterTestFormatQueries();
        return true;
    }();
    (void)registered;
}

// The keyboard and platform natives are shared with other tests of the binary: installed anew
// before each call.
void UseKeyboardNatives()
{
    KeyboardNativesTest::Natives natives;
    natives.create = &TestKeyboardCreate;
    natives.destroy = &TestKeyboardDestroy;
    natives.getText = &TestKeyboardText;
    natives.getActive = &TestKeyboardActive;
    natives.getStatus = &TestKeyboardStatus;
    natives.setHideInput = &TestKeyboardHideInput;
    natives.setCharacterLimit = &TestKeyboardLimit;
    natives.getSelection = &TestGetSelection;
    natives.setSelection = &TestSetSelection;
    natives.platform = &TestPlatform;
    KeyboardNativesTest::Use(natives);
}

// Runs a managed test method without arguments and returns its answer as text. The natives are put
// in place first, because the method may call them straight away.
std::string Call(const char* method)
{
    RegisterStagedNatives();
    UseKeyboardNatives();
    return AnswerText(InvokeCaller("RuntimeServiceCalls", method, {}));
}

// --- The audio graph module ----------------------------------------------------------------------

class TestAudioGraph : public IDSPGraph
{
public:
    // The block is recorded even when the answer is a refusal, so a test can see that a refused
    // call did reach the module.
    bool FreeKernelMemory(void* block) override
    {
        freed.push_back(block);
        return accept;
    }
    bool accept = true;
    std::vector<void*> freed;
};

// Builds the call without running it, which lets the caller choose how an exception is treated.
ScriptingInvocation FreeCall(void* block, int32_t allocator)
{
    ScriptingInvocation invocation(TestMethod("RuntimeServiceCalls", "Free"));
    invocation.AddIntPtr(block);
    invocation.AddInt(allocator);
    return invocation;
}

// The total belongs to the whole allocator and not to one block, so it is only useful compared
// before and after a step that allocates nothing else from it.
size_t AllocatedBy(MemLabelId label)
{
    return GetMemoryManager().GetAllocator(label)->GetAllocatedMemorySize();
}
}

TEST(RuntimeServices, ThePlayerConnectionIsNeverConnectedAndSendsNothing)
{
    EXPECT_EQ("False False", Call("PlayerConnection"));
}

// Allocators 3 and 4 free with their labels; any other frees nothing; 5 goes to the audio graph
// module, whose refusal raises and whose absence is logged.
TEST(RuntimeServices, FreeReachesTheAllocatorTheBlockCameFrom)
{
    for (MemLabelId label : {kMemTempJobAlloc, kMemNativeArray})
    {
        void* block = VZ_MALLOC(label, 64);
        // Taken after the allocation, so the 64-byte block is part of the baseline and freeing it
        // must bring the total below this value.
        const size_t before = AllocatedBy(label);
        // The same live block is offered to each of these values in turn. If one of them freed it,
        // the total would drop, and the matching call further down would free it a second time.
        for (int32_t other : {0, 1, 2, 6, -1})
        {
            ScriptingInvocation call = FreeCall(block, other);
            EXPECT_EQ("", Raised(call));
        }
        EXPECT_EQ(before, AllocatedBy(label)) << "nothing freed";
        ScriptingInvocation call = FreeCall(block, label.identifier == kMemTempJobAllocId ? 3 : 4);
        EXPECT_EQ("", Raised(call));
        EXPECT_LT(AllocatedBy(label), before);
    }
    {
        ScriptingInvocation call = FreeCall(nullptr, 3);
        EXPECT_EQ("", Raised(call)) << "a null block is no fault";
    }

    // A stack variable is enough here, as the module only notes the address and does not free it.
    int kernel = 0;
    TestAudioGraph module;
    SetIDSPGraph(&module);
    ScriptingInvocation accepted = FreeCall(&kernel, 5);
    EXPECT_EQ("", Raised(accepted));
    module.accept = false;
    ScriptingInvocation refused = FreeCall(&kernel, 5);
    EXPECT_EQ("InvalidOperationException: Invalid context for freeing audio kernel memory", Raised(refused));
    EXPECT_EQ((std::vector<void*>{&kernel, &kernel}), module.freed);
    // The module is a local variable, so it is withdrawn before its scope ends. This also sets up
    // the last case, a free with no module present.
    SetIDSPGraph(nullptr);

    ScopedLogCapture capture;
    ScriptingInvocation unloaded = FreeCall(&kernel, 5);
    EXPECT_EQ("", Raised(unloaded));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("DSPGraph module is no longer loaded", capture.GetEntries()[0].message);
    // Only the error bit is compared, since the mode may carry other bits as well.
    EXPECT_EQ(kModeError, capture.GetEntries()[0].mode & kModeError);
}

TEST(RuntimeServices, ScheduleBatchedJobsHandsThePendingJobsToTheWorkers)
{
    // Another test may have left the job system running. It is shut down at the end only if it was
    // started here.
    const bool started = GetGlobalJobBatcher() == nullptr;
    if (started)
        InitializeJobSystem();
    JobBatcher* batcher = GetGlobalJobBatcher();
    ASSERT_NE(nullptr, batcher);
    // A worker thread may increment the counter, so it has to be atomic.
    std::atomic<int> runs{0};
    JobFence fence;
    batcher->ScheduleJob(
        fence, [](void* data) { ++*static_cast<std::atomic<int>*>(data); }, &runs, JobFence());
    // Scheduling only puts the job in the batch. The count of one also shows that nothing else was
    // pending, so the zero after the managed call is due to this job being handed on.
    EXPECT_EQ(1, batcher->GetPendingJobCount());
    ScriptingInvocation flush(TestMethod("RuntimeServiceCalls", "ScheduleBatchedJobs"));
    Invoke(flush);
    EXPECT_EQ(0, batcher->GetPendingJobCount());
    // Waits for the job before the counter is read, and before the counter goes out of scope while
    // a worker could still use it.
    CompleteJobFence(fence);
    EXPECT_EQ(1, runs.load());
    if (started)
        ShutdownJobSystem();
}

namespace
{
// Events as the engine writes them: index, previous state, current state, two padding bytes.
struct CullingEvent
{
    int32_t index;
    uint8_t previous;
    uint8_t current;
    uint8_t padding[2];
};
// Managed code steps through the events as raw memory. The size must stay 4 + 1 + 1 + 2 = 8, or
// each event after the first would be read from the wrong place.
static_assert(sizeof(CullingEvent) == 8, "the engine's event record");

// The handler kind selects what the managed group does during the batch: 0 has no handler, 1
// replaces its handler at the first event, 2 clears it there. The count is separate from the
// vector, so zero and negative counts can be tried with real events behind them.
std::string SendCullingEvents(int32_t handlerKind, const std::vector<CullingEvent>& events, int32_t count)
{
    RegisterStagedNatives();
    ScriptingInvocation make(TestMethod("RuntimeServiceCalls", "NewCullingGroup"));
    make.AddIntPtr(nullptr);
    make.AddInt(handlerKind);
    ScriptingObjectPtr group = Invoke(make);
    ScriptingInvocation send(CoreMethod(kCore_CullingGroup_SendEvents));
    send.AddObject(group);
    send.AddIntPtr(const_cast<CullingEvent*>(events.data()));
    send.AddInt(count);
    // The batch runs before the log is taken, so events delivered ahead of an exception still
    // appear in the answer, followed by the exception.
    const std::string raised = Raised(send);
    return AnswerText(InvokeCaller("RuntimeServiceCalls", "TakeLog", {})) + (raised.empty() ? "" : " | " + raised);
}
}

// The engine's batches reach the handler in order; a handler replaced during the batch hands the
// rest to its replacement, one cleared during it makes the next event raise.
TEST(CullingGroups, EventsReachTheHandlerReadAgainBeforeEachEvent)
{
    // The high bit of a state is visibility, shown as v or -, and the lower bits are the distance
    // band. For the second event 0x02 reads as -2 and 0x83 as v3, giving "7:-2>v3".
    const std::vector<CullingEvent> events = {{4, 0x80, 0x01, {}}, {7, 0x02, 0x83, {}}, {9, 0x00, 0x80, {}}};
    EXPECT_EQ("first 4:v0>-1 second 7:-2>v3 second 9:-0>v0", SendCullingEvents(1, events, 3));
    EXPECT_EQ("", SendCullingEvents(1, events, 0));
    EXPECT_EQ("", SendCullingEvents(1, events, -1));
    EXPECT_EQ("", SendCullingEvents(0, events, 3));
    EXPECT_EQ("first 4:v0>-1 | NullReferenceException: Object reference not set to an instance of an object", SendCullingEvents(2, events, 3));

    ScriptingInvocation nullGroup(CoreMethod(kCore_CullingGroup_SendEvents));
    nullGroup.AddObject(nullptr);
    nullGroup.AddIntPtr(const_cast<CullingEvent*>(events.data()));
    nullGroup.AddInt(3);
    // Looks for the class name at position 0, so it is a prefix test that leaves the message text
    // open.
    EXPECT_EQ(0u, Raised(nullGroup).rfind("NullReferenceException", 0));
}

// A camera's cull delivers a group's two passes to its managed handler.
TEST(CullingGroups, ACullDeliversBothPassesToTheManagedHandler)
{
    const bool started = !JobSystemExists();
    if (started)
        InitializeJobSystem();
    // Empties the managed log, so that the comparison at the end sees only this test's events.
    InvokeCaller("RuntimeServiceCalls", "TakeLog", {});
    ScriptingInvocation make(TestMethod("RuntimeServiceCalls", "NewCullingGroup"));
    make.AddIntPtr(nullptr);
    make.AddInt(1);
    ScriptingObjectPtr managed = Invoke(make);
    // The test owns the native group, as the managed one was made with a zero pointer. It deletes
    // the group itself once both passes are done.
    CullingGroup* native = VZ_NEW(CullingGroup, kMemCulling)();
    native->SetManagedObject(managed);
    Vector4f spheres[3] = {{0, 0, 0, 1}, {0, 0, 50, 1}, {0, 0, 2, 1}};
    native->SetBoundingSpheres(spheres, 3);
    // The same number is passed to both culls below, which makes this group part of them.
    native->SetTargetCamera(77);
    CullingParameters parameters;
    // The signed distance is 10 - z, and each sphere has radius 1. At z 0 and 2 it is 10 and 8, so
    // spheres 0 and 2 become visible; at z 50 it is -40, so sphere 1 stays hidden and sends no
    // event.
    parameters.cullingPlanes[0] = Plane(Vector3f(0, 0, -1), 10.0f); // z up to 10
    parameters.cullingPlaneCount = 1;
    GetCullingGroupManager()->CullAndSendEvents(parameters, 77, JobFence());
    // The group reads the test's own array, so changing it in place is enough for the next pass,
    // and the array must outlive the group's use of it. At z 20 the distance is -10 and sphere 0
    // turns invisible.
    spheres[0] = Vector4f(0, 0, 20, 1);
    GetCullingGroupManager()->CullAndSendEvents(parameters, 77, JobFence());
    EXPECT_EQ("first 0:-0>v0 second 2:-0>v0 second 0:v0>-0", AnswerText(InvokeCaller("RuntimeServiceCalls", "TakeLog", {})));
    VZ_DELETE(native, kMemCulling);
    if (started)
    {
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
}

// A group collected while it still holds its native group reports it once and leaves the native
// group's destruction to the main thread; a disposed one (zero pointer) reports nothing.
TEST(CullingGroups, AnUndisposedGroupIsReportedByItsFinalizer)
{
    const bool started = !JobSystemExists();
    if (started)
        InitializeJobSystem();
    CullingGroup* native = VZ_NEW(CullingGroup, kMemCulling)();
    // Compares addresses only and does not look inside the group, so it can still be asked after
    // the group has been destroyed.
    const auto registered = [native] {
        const CullingGroupManager& manager = *GetCullingGroupManager();
        for (int32_t i = 0; i < manager.GetCount(); ++i)
            if (manager.GetGroup(i) == native)
                return true;
        return false;
    };
    ScopedLogCapture capture;
    ScriptingInvocation abandon(TestMethod("RuntimeServiceCalls", "AbandonCullingGroups"));
    // From here the native group belongs to the managed side. The test does not delete it, because
    // the finalizer queues that work for the main thread.
    abandon.AddIntPtr(native);
    Invoke(abandon);
    size_t reports = 0;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        if (entry.message.rfind("Culling group was not disposed.", 0) == 0)
            ++reports;
    EXPECT_EQ(1u, reports);
    EXPECT_TRUE(registered());
    // The queued destruction runs only when the main thread's jobs are executed. The group is
    // still registered just before this call and gone right after it.
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    EXPECT_FALSE(registered());
    if (started)
    {
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
}

namespace
{
std::string DisplayList()
{
    return AnswerText(InvokeCaller("MouseMessageCalls", "DisplayList", {}));
}

void RecreateDisplayList(std::initializer_list<intptr_t> handles)
{
    // The elements are native-sized integers written directly into the array, so the class and the
    // element size given here have to agree. An empty list becomes an array of length zero, not a
    // null array.
    ScriptingArrayPtr array = ScriptingArrayNew(GetCommonScriptingClasses().intPtr, sizeof(intptr_t), int32_t(handles.size()));
    int32_t i = 0;
    for (intptr_t handle : handles)
        *static_cast<intptr_t*>(ScriptingArrayElementAddress(array, i++, sizeof(intptr_t))) = handle;
    ScriptingInvocation recreate(CoreMethod(kCore_Display_RecreateDisplayList));
    recreate.AddArray(array);
    Invoke(recreate);
}
}

// An empty list keeps the displays; a new one replaces them with the first as the main display.
// The placeholder list is put back at the end.
TEST(DisplayList, TheEngineReplacesTheListUnlessItIsEmpty)
{
    // The starting list is whatever is current, so it is read and compared instead of being
    // assumed.
    const std::string before = DisplayList();
    RecreateDisplayList({});
    EXPECT_EQ(before, DisplayList());
    RecreateDisplayList({7, 9});
    EXPECT_EQ("2 1 7", DisplayList());
    // Raising the update event must work with the new list in place. Invoke reports an exception
    // as a failure.
    ScriptingInvocation fire(CoreMethod(kCore_Display_FireDisplaysUpdated));
    Invoke(fire);
    RecreateDisplayList({0});
    EXPECT_EQ("1 1 0", DisplayList());
}

namespace
{
void SetReflectionSystem(ScriptingObjectPtr system)
{
    ScriptingInvocation set(
        CoreMethod(kCore_ScriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system));
    set.AddObject(system);
    Invoke(set);
}

// The wrapper's tick as the engine calls it: "<result> <log>".
std::string Tick()
{
    ScriptingInvocation instance(
        CoreMethod(kCore_ScriptableRuntimeReflectionSystemSettings_get_Internal_ScriptableRuntimeReflectionSystemSettings_instance));
    ScriptingObjectPtr wrapper = Invoke(instance);
    // Starts as true, so a false answer shows that the managed tick really wrote through the
    // address it was given.
    bool result = true;
    ScriptingInvocation tick(
        wrapper, CoreMethod(kCore_ScriptableRuntimeReflectionSystemWrapper_Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes));
    tick.AddStruct(&result);
    Invoke(tick);
    // The log is read after the tick and also holds what happened since the last read. A dispose
    // caused by setting a system therefore shows up in front of the next tick, as in "dispose a
    // tick b".
    return std::string(result ? "true" : "false") + " " + AnswerText(InvokeCaller("RuntimeServiceCalls", "TakeLog", {}));
}
}

// The engine's default system ticks the built-in update, which runs the probe manager's update
// (its debug group on the device; nothing finished, so false); setting a system again disposes
// nothing, replacing it disposes the old one once, and null disposes it and makes ticks answer false.
TEST(ReflectionSystems, SettingTheSystemDisposesOnlyAReplacedOne)
{
    RegisterStagedNatives();
    // A probe manager is made only when there is none, and only one made here is destroyed again.
    const bool ownManager = GetReflectionProbesPtr() == nullptr;
    if (ownManager)
        CreateReflectionProbes();
    renderloop_test::Device device;
    SetGfxDevice(&device);
    ScriptingInvocation builtin(CoreMethod(kCore_BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New));
    SetReflectionSystem(Invoke(builtin));
    EXPECT_EQ("false ", Tick());
    // The device is a local variable and must not stay registered past this test. Its list of
    // recorded calls can still be read below.
    SetGfxDevice(nullptr);
    if (ownManager)
        DestroyReflectionProbes();
    EXPECT_EQ((std::vector<std::string>{"PushDebugGroup(ReflectionProbes.Update)", "PopDebugGroup()"}), device.m_Calls);

    ScriptingObjectPtr first = InvokeCaller("RuntimeServiceCalls", "NewReflectionSystem", {}, {"a"});
    ScriptingObjectPtr second = InvokeCaller("RuntimeServiceCalls", "NewReflectionSystem", {}, {"b"});
    // Setting the same system twice in a row is the point: the next tick logs "tick a" with no
    // dispose before it.
    SetReflectionSystem(first);
    SetReflectionSystem(first);
    EXPECT_EQ("true tick a", Tick());
    SetReflectionSystem(second);
    EXPECT_EQ("true dispose a tick b", Tick());
    SetReflectionSystem(nullptr);
    EXPECT_EQ("false dispose b", Tick());
    EXPECT_EQ("True False True True", Call("PlayablesCompareByHandle"));
}

// The managed call takes two texture coordinates, but the engine has only the three-part native,
// so the recorded third value shows the depth that was filled in.
TEST(ManagedFacesOverStagedCalls, GLTexCoord2ReachesTheEngineWithZeroDepth)
{
    TakeRecordedCalls();
    Call("ImmediateDrawing");
    EXPECT_EQ("begin 7 texcoord 0.25,0.75,0 vertex 1,2,3 end", TakeRecordedCalls());
}

TEST(ManagedFacesOverStagedCalls, AGUILayerHitTestIgnoresDepth)
{
    TakeRecordedCalls();
    EXPECT_EQ("null", Call("GUILayerHit"));
    EXPECT_EQ("hit 1.5,2.5 hit 1.5,2.5", TakeRecordedCalls());
}

// The count is asked once for two blits, ahead of the first. The second entry, "2,1", is the
// material blit with its pass and its target flag.
TEST(ManagedFacesOverStagedCalls, TheFirstBlitAsksTheInstanceCountFirst)
{
    TakeRecordedCalls();
    Call("Blits");
    EXPECT_EQ("instance count blit blit 2,1", TakeRecordedCalls());
}

// Cubemaps: a mip chain is count -1 with flag 1, none count 1 with flag 0; with the format
// conversion in the linear colour space the cubemap converts its texture format as linear, the
// array as sRGB unless asked for linear (formats 8 and 4). Render-texture formats: read-write
// Linear gives linear, sRGB sRGB, Default the player's colour space (none here: not sRGB).
TEST(ManagedFacesOverStagedCalls, CubemapConstructorsPassTheirMipChainsAndFormats)
{
    // The conversion of the formats depends on the player's colour space, so it is fixed to linear
    // for this test and the usual query is installed again at the end.
    SetActiveColorSpaceQuery([] { return kLinearColorSpace; });
    TakeRecordedCalls();
    s_CreateAnswer = true;
    Call("Cubemaps");
    // A cube entry reads size, mip count, format, flags, native pointer present; an array entry
    // reads size, cube count, mip count, format, flags. So "array 4,2,1,4,0" is two cubes of size
    // 4 without a mip chain, in format 4.
    EXPECT_EQ("cube 16,-1,8,1,0 cube 16,1,8,0,0 cube 8,3,8,1,0 cube 8,-1,8,0,0 array 4,2,1,4,0 array 4,2,-1,8,1", TakeRecordedCalls());
    s_CreateAnswer = false;
    // A native creation that answers false must surface as an exception in the constructor.
    EXPECT_EQ("VuzadException", Call("CubemapRefused"));
    s_CreateAnswer = true;
    TakeRecordedCalls();
    EXPECT_EQ("8 8 4 False", Call("RenderTextureFormats"));
    // The player library's query again.
    SetActiveColorSpaceQuery(&GetActiveColorSpace);
}

TEST(ManagedFacesOverStagedCalls, CursorLockAndTheKeyboardReachTheirCalls)
{
    EXPECT_EQ("Confined", Call("CursorLock"));
    TakeRecordedCalls();
    EXPECT_EQ("shared False Canceled shared 3,4", Call("Keyboard"));
    // The two opens show how the packed arguments arrive: six numbers, the last being the
    // character limit, then the text and the placeholder. The second open has neither string, so
    // its entry ends in bare commas.
    EXPECT_EQ("open 3,1,0,1,0,12,page,title hide 1 limit 20 text open 0,0,1,0,1,0,, text select 4,5", TakeRecordedCalls());
}

// A selection must lie inside the keyboard's text ("shared"); a negative part is refused before
// the text is read, and a refused selection is never set.
TEST(ManagedFacesOverStagedCalls, TheKeyboardSetsOnlyASelectionInsideItsText)
{
    TakeRecordedCalls();
    // The text has six characters, and the end itself is allowed: 0,6 and 6,0 are both set. Five
    // attempts are made but the log holds only four reads of the text, because the negative one is
    // refused without it.
    EXPECT_EQ("True False False False 3,4 set refused selection refused selection refused selection refused selection set",
              Call("KeyboardSelection"));
    EXPECT_EQ("open 0,0,0,0,0,0,page, text select 0,6 text text text select 6,0", TakeRecordedCalls());
    // The keyboard is there on the platforms that have one.
    std::string supported;
    // Each platform adds one digit, in this order, so a wrong answer can be found by its position:
    // the leading 0 is platform 7 and the two 1s after it are 8 and 11.
    for (int32_t platform : {7, 8, 11, 17, 18, 19, 20, 21, 25, 31, 32, 33})
    {
        s_Platform = platform;
        supported += Call("KeyboardSupported") == "True" ? '1' : '0';
    }
    // The value is shared by the tests that use these natives, so the default is put back.
    s_Platform = 8;
    EXPECT_EQ("011011101110", supported);
}
