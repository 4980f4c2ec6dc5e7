// The managed runtime's life, threads, handles, collection and internal calls.
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/ScriptingBackend/Va2Rud/MetadataConstants.h"
#include "Runtime/ScriptingBackend/Va2Rud/ObjectScriptingHooks_Va2Rud.h"
#include "Runtime/ScriptingBackend/Va2Rud/ScriptingGCMarker_Va2Rud.h"
#include "Runtime/ScriptingBackend/Va2Rud/ScriptingLiveness_Va2Rud.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Platform/Host/Host.h"

namespace
{
struct InternalCall
{
    core::string name;
    const void* function;
    bool raw;
};

struct RuntimeState
{
    MonoDomain* domain = nullptr;
    bool shutDown = false;
    core::string firstDirectory;
    core::string secondDirectory;
    int64_t maxTimeSlice = 0;
    // The System.OutOfMemoryException raised when an array cannot be had, made at start while
    // memory can be had (a pinned handle).
    uint32_t outOfMemoryHandle = 0;
};

RuntimeState& Runtime()
{
    static RuntimeState state;
    return state;
}

// Refuses every later worker attachment and detach (defined with the attachments below).
void StopWorkerAttachments();

// Every registered name with its latest function, kept so that the runtime learns the calls
// registered before it started.
dynamic_array<InternalCall>& InternalCalls()
{
    static dynamic_array<InternalCall> calls(kMemScriptingNativeRuntime);
    return calls;
}

dynamic_array<InternalCallHook>& InternalCallHooks()
{
    static dynamic_array<InternalCallHook> hooks(kMemScriptingNativeRuntime);
    return hooks;
}

// The registries give their storage back at the static cleanup, while the memory manager that
// owns it still frees: what is freed after it closes stays allocated.
StaticInitCleanupRegistration s_RegistriesCleanup(
    nullptr,
    [](void*) {
        InternalCalls().free_storage();
        InternalCallHooks().free_storage();
    },
    0);

InternalCall* FindInternalCall(const char* name)
{
    for (InternalCall& call : InternalCalls())
        if (call.name == name)
            return &call;
    return nullptr;
}

void AddToRuntime(const InternalCall& call)
{
    if (call.raw)
        mono_dangerous_add_raw_internal_call(call.name.c_str(), call.function);
    else
        mono_add_internal_call(call.name.c_str(), call.function);
}

// Hooks first, then the table: a name registered again keeps its place and takes the new function.
void RegisterInternalCall(const char* name, const void* function, bool raw)
{
    for (InternalCallHook hook : InternalCallHooks())
        hook(name, function);
    InternalCall* entry = FindInternalCall(name);
    if (entry == nullptr)
        entry = &InternalCalls().emplace_back(InternalCall{core::string(name, kMemScriptingNativeRuntime), function, raw});
    entry->function = function;
    entry->raw = raw;
    if (Runtime().domain != nullptr)
        AddToRuntime(*entry);
}

// The managed runtime's date and time (System.DateTime's UtcNow and, through it, Now) read the
// host's wall clock, so that on the virtual clock managed code sees its dates move with the
// virtual time from a fixed start. The runtime asks for 100 ns ticks since 1601-01-01 UTC.
constexpr int64_t kFileTimeTicksAtUnixEpoch = 116444736000000000LL;

int64_t SystemTimeAsFileTime()
{
    return kFileTimeTicksAtUnixEpoch + int64_t(HostWallClockMicroseconds()) * 10;
}

void TieRuntimeClockToHost()
{
    mono_add_internal_call("System.DateTime::GetSystemTimeAsFileTime", reinterpret_cast<const void*>(&SystemTimeAsFileTime));
}
}

// The engine relies on these places inside strings, arrays and boxed values. They are made as
// the engine makes them (a refused array comes back null from the checked maker).
bool CheckScriptingRuntimeLayouts()
{
    ScriptingStringPtr string = ScriptingStringNew("ab");
    ScriptingArrayPtr array = ScriptingArrayNew(mono_get_int32_class(), sizeof(int32_t), 3);
    int32_t value = 7;
    ScriptingObjectPtr boxed = ScriptingValueBox(mono_get_int32_class(), &value);
    if (string == nullptr || array == nullptr || boxed == nullptr)
    {
        ErrorString("The managed runtime could not make the string, array and boxed value its layout check needs (out of memory); it "
                    "cannot start.");
        return false;
    }
    const char* stringBytes = reinterpret_cast<const char*>(string);
    const char* arrayBytes = reinterpret_cast<const char*>(array);
    const bool stringOk = *reinterpret_cast<const int32_t*>(stringBytes + kScriptingStringLengthOffset) == 2 &&
                          reinterpret_cast<const char*>(mono_string_chars(string)) == stringBytes + kScriptingStringCharsOffset;
    const bool arrayOk = *reinterpret_cast<const int32_t*>(arrayBytes + kScriptingArrayLengthOffset) == 3 &&
                         mono_array_addr_with_size(array, 4, 0) == arrayBytes + kScriptingArrayElementsOffset;
    const bool boxOk = mono_object_unbox(boxed) == reinterpret_cast<char*>(boxed) + kScriptingObjectHeaderSize;
    if (stringOk && arrayOk && boxOk)
        return true;
    ErrorString("The managed runtime's object layout differs from the one the engine relies on (object header 16, string length +16 and "
                "characters +20, array length +24 and elements +32).");
    return false;
}

// ---- Start and end ----------------------------------------------------------------------------

bool InitializeScriptingRuntime(const char* firstDirectory, const char* secondDirectory, int argc, const char** argv)
{
    RuntimeState& runtime = Runtime();
    if (runtime.domain != nullptr || runtime.shutDown)
    {
        ErrorString("The managed runtime can be started only once per process.");
        return false;
    }

    RegisterAllInternalCalls();

    // Threads running internal calls are suspended by signal, so internal calls may touch
    // managed memory without marking themselves unsafe for the collector.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
    // A fault outside managed code goes to the handler the process installed before the runtime
    // (the runtime's own crash report ends a crash on a thread it does not know with status 0).
    // What the runtime still reports itself stays in memory, not in files in the working folder.
    mono_set_signal_chaining(1);
    setenv("MONO_CRASH_NOFILE", "1", 1);

    runtime.firstDirectory = firstDirectory != nullptr ? firstDirectory : "";
    runtime.secondDirectory = secondDirectory != nullptr ? secondDirectory : "";
    const core::string searchPath = runtime.firstDirectory + ":" + runtime.secondDirectory;
    mono_set_assemblies_path(searchPath.c_str());
    mono_config_parse(nullptr);

    MonoDomain* domain = mono_jit_init_version("VA2RUD Root Domain", "v4.0.30319");
    if (domain == nullptr)
        return false;
    runtime.domain = domain;

    TieRuntimeClockToHost();
    for (const InternalCall& call : InternalCalls())
        AddToRuntime(call);

    dynamic_array<char*> arguments(kMemTempAlloc);
    for (int i = 0; i < argc; ++i)
        arguments.push_back(const_cast<char*>(argv[i]));
    mono_runtime_set_main_args(argc, arguments.data());

    const core::string configFolder = runtime.firstDirectory + "/";
    mono_domain_set_config(domain, configFolder.c_str(), "unused_application_configuration");

    if (MonoException* outOfMemory = mono_get_exception_out_of_memory())
        runtime.outOfMemoryHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(outOfMemory), true);
    InitializeScriptingLiveness();
    ScriptingProfiler::Create();
    if (!CheckScriptingRuntimeLayouts())
        return false;
    InstallObjectScriptingHooks();
    return true;
}

void ShutdownScriptingRuntime()
{
    RuntimeState& runtime = Runtime();
    if (runtime.domain == nullptr)
        return;
    SetScriptingStackTraceProvider(nullptr);
    RemoveObjectScriptingHooks();
    StopWorkerAttachments();
    if (runtime.outOfMemoryHandle != 0)
        mono_gchandle_free(runtime.outOfMemoryHandle);
    runtime.outOfMemoryHandle = 0;
    mono_jit_cleanup(runtime.domain);
    runtime.domain = nullptr;
    runtime.shutDown = true;
    ScriptingProfiler::Destroy();
}

bool IsScriptingRuntimeInitialized()
{
    return Runtime().domain != nullptr;
}

const core::string& GetScriptingAssemblyFolder()
{
    return Runtime().firstDirectory;
}

// ---- Internal calls ---------------------------------------------------------------------------

void ScriptingRegisterInternalCall(const char* name, const void* function)
{
    RegisterInternalCall(name, function, false);
}

void ScriptingRegisterRawInternalCall(const char* name, const void* function)
{
    RegisterInternalCall(name, function, true);
}

const void* ScriptingFindInternalCall(const char* name)
{
    const InternalCall* call = FindInternalCall(name);
    return call != nullptr ? call->function : nullptr;
}

bool ScriptingMethodIsInternalCall(ScriptingMethodPtr method)
{
    uint32_t implementationFlags = 0;
    mono_method_get_flags(method, &implementationFlags);
    return (implementationFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) != 0;
}

bool ScriptingInternalCallResolves(ScriptingMethodPtr method)
{
    return ScriptingMethodIsInternalCall(method) && mono_lookup_internal_call(method) != nullptr;
}

void RegisterInternalCallHook(InternalCallHook hook)
{
    InternalCallHooks().push_back(hook);
}

void ScriptingRaiseException(ScriptingExceptionPtr exception)
{
    if (exception != nullptr)
        mono_runtime_set_pending_exception(exception, false);
}

ScriptingExceptionPtr ScriptingGetOutOfMemoryException()
{
    const uint32_t handle = Runtime().outOfMemoryHandle;
    return handle != 0 ? reinterpret_cast<MonoException*>(mono_gchandle_get_target(handle)) : nullptr;
}

// ---- Domain, threads and images --------------------------------------------------------------

ScriptingDomainPtr ScriptingDomainGet()
{
    return mono_domain_get();
}

void ScriptingThreadAttach(ScriptingDomainPtr domain)
{
    mono_thread_attach(domain);
}

bool ScriptingThreadIsAttached()
{
    return mono_domain_get() != nullptr;
}

ScriptingImagePtr ScriptingGetCorlib()
{
    return mono_get_corlib();
}

ScriptingImagePtr ScriptingLoadAssemblyImage(const char* path)
{
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path);
    return assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
}

int32_t ScriptingImageGetClassCount(ScriptingImagePtr image)
{
    return mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
}

ScriptingClassPtr ScriptingImageGetClass(ScriptingImagePtr image, int32_t index)
{
    return mono_class_get(image, kTokenTypeDef | static_cast<uint32_t>(index + 1));
}

namespace
{
// Worker attachments and the runtime's shutdown exclude each other: a detach that began finishes
// before the runtime is torn down, and none begins after.
struct WorkerAttachments
{
    std::mutex lock;
    bool runtimeStopping = false;
    std::atomic<int32_t> count{0};
};

WorkerAttachments& Attachments()
{
    static WorkerAttachments attachments;
    return attachments;
}

// The calling worker's attachment, detached when the thread ends (unless the runtime has shut
// down first and taken every attachment with it).
struct WorkerAttachment
{
    MonoThread* m_Thread = nullptr;

    ~WorkerAttachment()
    {
        if (m_Thread == nullptr)
            return;
        WorkerAttachments& attachments = Attachments();
        std::lock_guard<std::mutex> guard(attachments.lock);
        if (!attachments.runtimeStopping)
            mono_thread_detach(m_Thread);
        m_Thread = nullptr;
        attachments.count.fetch_sub(1);
    }
};

thread_local WorkerAttachment t_WorkerAttachment;

void StopWorkerAttachments()
{
    WorkerAttachments& attachments = Attachments();
    std::lock_guard<std::mutex> guard(attachments.lock);
    attachments.runtimeStopping = true;
}
}

ManagedThreadScope::ManagedThreadScope()
{
    if (CurrentThreadIsMainThread() || ScriptingThreadIsAttached() || Runtime().domain == nullptr)
        return;
    WorkerAttachments& attachments = Attachments();
    std::lock_guard<std::mutex> guard(attachments.lock);
    if (attachments.runtimeStopping)
        return;
    t_WorkerAttachment.m_Thread = mono_thread_attach(Runtime().domain);
    if (t_WorkerAttachment.m_Thread != nullptr)
        attachments.count.fetch_add(1);
}

int32_t ScriptingAttachedWorkerThreadCount()
{
    return Attachments().count.load();
}

ManagedThreadScope::~ManagedThreadScope() {}

// ---- Handles ----------------------------------------------------------------------------------

void ManagedGCHandle::Acquire(ScriptingObjectPtr object, int32_t kind)
{
    m_Kind = kind;
    if (object == nullptr)
    {
        m_Handle = kEmpty;
        m_Object = nullptr;
        return;
    }
    // Strong handles pin: the object pointer kept beside them must not move.
    m_Handle = kind == kGCHandleWeak ? mono_gchandle_new_weakref(object, false) : mono_gchandle_new(object, true);
    m_Object = kind == kGCHandleWeak ? nullptr : object;
}

void ManagedGCHandle::Release()
{
    if (m_Handle != kEmpty)
        mono_gchandle_free(static_cast<uint32_t>(m_Handle));
    m_Kind = kGCHandleNone;
    m_Handle = kEmpty;
}

ScriptingObjectPtr ManagedGCHandle::Resolve() const
{
    if (m_Kind == kGCHandleStrong)
        return m_Object;
    if (m_Handle == kEmpty)
        return nullptr;
    return ManagedGCHandleGetTarget(static_cast<uint32_t>(m_Handle));
}

ScriptingObjectPtr ManagedGCHandleGetTarget(uint32_t handle)
{
    return mono_gchandle_get_target(handle);
}

ScriptingObjectPtr ScriptingGetOrCreateObjectForHandle(ManagedGCHandle* record, ScriptingClassPtr klass)
{
    if (record == nullptr)
        return nullptr;
    if (ScriptingObjectPtr alive = record->Resolve())
        return alive;
    record->Release();
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    record->AcquireStrong(object);
    *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kScriptingCachedPtrOffset) = record;
    return object;
}

// ---- Collection -------------------------------------------------------------------------------

void ScriptingGCCollect()
{
    mono_gc_collect(mono_gc_max_generation());
}

bool ScriptingGCIsIncremental()
{
    return false;
}

int64_t ScriptingGCGetMaxTimeSlice()
{
    return Runtime().maxTimeSlice;
}

void ScriptingGCSetMaxTimeSlice(int64_t nanoseconds)
{
    Runtime().maxTimeSlice = nanoseconds;
}

bool ScriptingGCCollectALittle()
{
    return false;
}

bool ScriptingGCCollectIncremental(int64_t budgetNanoseconds)
{
    if (!ScriptingGCIsIncremental())
        return false;
    const int64_t previousSlice = ScriptingGCGetMaxTimeSlice();
    while (budgetNanoseconds > 0)
    {
        const double start = GetMonotonicTime();
        ScriptingGCSetMaxTimeSlice(budgetNanoseconds);
        if (!ScriptingGCCollectALittle())
        {
            ScriptingGCSetMaxTimeSlice(previousSlice);
            return false;
        }
        budgetNanoseconds -= static_cast<int64_t>((GetMonotonicTime() - start) * 1e9);
    }
    ScriptingGCSetMaxTimeSlice(previousSlice);
    return true;
}

int32_t ScriptingGCFinalizePending()
{
    return 0;
}
