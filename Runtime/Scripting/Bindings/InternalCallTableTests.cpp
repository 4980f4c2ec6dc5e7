// The internal-call table against the built engine assemblies and the running runtime, and the
// helpers of the hand-written bodies.
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "VzTestPaths.h"

namespace
{
struct ManifestCall
{
    std::string lookup;
    std::string status;
    bool raw = true;
    bool hasExtern = false;
    std::string scope;
    std::string self;
    std::string library;
    std::string assembly;
};

struct Manifest
{
    std::vector<ManifestCall> calls;
    // By managed type: its size and the assembly declaring it.
    std::map<std::string, std::pair<int32_t, std::string>> valueSizes;
};

const Manifest& ReadManifest()
{
    static const Manifest manifest = [] {
        Manifest read;
        std::ifstream file(VZ_BINDINGS_MANIFEST);
        std::string line;
        while (std::getline(file, line))
        {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "call")
            {
                ManifestCall call;
                std::string registration, hasExtern;
                words >> call.lookup >> call.status >> registration >> hasExtern >> call.scope >> call.self >> call.library >> call.assembly;
                call.raw = registration == "raw";
                call.hasExtern = hasExtern == "extern";
                read.calls.push_back(call);
            }
            else if (kind == "value")
            {
                std::string type, assembly;
                int32_t size = 0;
                words >> type >> size >> assembly;
                read.valueSizes[type] = {size, assembly};
            }
        }
        return read;
    }();
    return manifest;
}

std::string ShortName(const std::string& lookup)
{
    return lookup.substr(0, lookup.find('('));
}

std::string TypeName(ScriptingTypePtr type)
{
    char* name = ScriptingTypeGetName(type);
    std::string text = name;
    ScriptingFree(name);
    // A nested type is joined to its outer type by "/" in lookup names.
    ScriptingClassPtr klass = ScriptingTypeGetClassOrElementClass(type);
    if (klass != nullptr && ScriptingClassGetDeclaringType(klass) != nullptr && text.find('[') == std::string::npos)
        return ScriptingClassFullName(klass) + (ScriptingTypeIsByRef(type) ? "&" : "");
    return text;
}

// The lookup name the runtime asks for: "Ns.Class::method(System.Int32,VuzadEngine.Keyframe&)".
std::string LookupNameOf(ScriptingMethodPtr method)
{
    std::string name = ScriptingClassFullName(ScriptingMethodGetDeclaringClass(method)) + "::" + ScriptingMethodGetName(method) + "(";
    for (int32_t i = 0; i < ScriptingMethodGetParamCount(method); ++i)
        name += (i == 0 ? "" : ",") + TypeName(ScriptingMethodGetParamType(method, i));
    return name + ")";
}

// The assemblies that declare externs, as the table names them (the engine's, and the document
// picker's managed half).
const char* const kEngineAssemblies[] = {"VuzadEngine.CoreModule.dll",
                                         "VuzadEngine.dll",
                                         "VuzadEngine.AnimationModule.dll",
                                         "VuzadEngine.AudioModule.dll",
                                         "VuzadEngine.UIModule.dll",
                                         "VuzadEngine.ImageConversionModule.dll",
                                         "VuzadEngine.JSONSerializeModule.dll",
                                         "VuzadEngine.TextRenderingModule.dll",
                                         "VuzadEngine.IMGUIModule.dll",
                                         "VuzadEngine.PhysicsModule.dll",
                                         "VuzadEngine.Physics2DModule.dll",
                                         "VuzadEngine.ParticleSystemModule.dll",
                                         "VuzadEngine.VuzadAnalyticsModule.dll",
                                         "VuzadEngine.VideoModule.dll",
                                         "VuzadEngine.VuzadWebRequestModule.dll",
                                         "VuzadEngine.GameCenterModule.dll",
                                         "VuzadDocumentPicker.dll"};

// Every extern of the engine assemblies, by lookup name, with the file name of its assembly.
std::map<std::string, ScriptingMethodPtr> EngineExterns(std::map<std::string, std::string>* assemblies = nullptr)
{
    std::map<std::string, ScriptingMethodPtr> externs;
    for (const char* assembly : kEngineAssemblies)
    {
        ScriptingImagePtr image = ScriptingLoadAssemblyImage((std::string(VZ_MANAGED_DIR "/") + assembly).c_str());
        EXPECT_NE(nullptr, image) << assembly;
        if (image == nullptr)
            continue;
        for (int32_t i = 0; i < ScriptingImageGetClassCount(image); ++i)
        {
            dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
            ScriptingClassGetMethods(ScriptingImageGetClass(image, i), methods);
            for (ScriptingMethodPtr method : methods)
            {
                if (ScriptingMethodIsInternalCall(method))
                {
                    EXPECT_TRUE(externs.emplace(LookupNameOf(method), method).second) << LookupNameOf(method);
                    if (assemblies != nullptr)
                        (*assemblies)[LookupNameOf(method)] = assembly;
                }
            }
        }
    }
    return externs;
}

// Calls the method with zero, false or null for every parameter (by-reference values point at
// zeroed storage) on the target; the text of what it raised.
std::string CallWithDefaults(ScriptingMethodPtr method, ScriptingObjectPtr target)
{
    alignas(16) static char zeroes[8][256] = {};
    ScriptingInvocation invocation(target, method);
    for (int32_t i = 0; i < ScriptingMethodGetParamCount(method); ++i)
    {
        ScriptingTypePtr type = ScriptingMethodGetParamType(method, i);
        const std::string name = TypeName(type);
        if (ScriptingTypeIsByRef(type))
            invocation.AddStruct(zeroes[i]);
        else if (name == "System.Int32")
            invocation.AddInt(0);
        else if (name == "System.Single")
            invocation.AddFloat(0.0f);
        else if (name == "System.Boolean")
            invocation.AddBoolean(false);
        else if (name == "System.IntPtr")
            invocation.AddIntPtr(nullptr);
        else
            invocation.AddObject(nullptr);
    }
    ScriptingExceptionPtr exception = nullptr;
    {
        // The invocation reports what it caught; the callers read it from the slot.
        ScopedLogCapture quiet;
        invocation.Invoke(&exception);
    }
    return ScriptingExceptionText(exception);
}
}

// Both ways: every extern of the engine assemblies has one row of its lookup name, and every row
// with a managed signature (except the native-only ones) has its extern. Name-only rows have none.
TEST(InternalCallTable, ExternsAndRowsPairByLookupName)
{
    std::map<std::string, std::string> assemblies;
    const std::map<std::string, ScriptingMethodPtr> externs = EngineExterns(&assemblies);
    ASSERT_FALSE(externs.empty());
    std::map<std::string, const ManifestCall*> rows;
    std::set<std::string> shortNames;
    for (const ManifestCall& call : ReadManifest().calls)
    {
        EXPECT_TRUE(rows.emplace(call.lookup, &call).second) << call.lookup;
        shortNames.insert(ShortName(call.lookup));
    }
    ASSERT_EQ(675u, rows.size());
    for (const auto& [lookup, method] : externs)
    {
        const auto row = rows.find(lookup);
        ASSERT_NE(rows.end(), row) << "extern without a row: " << lookup;
        EXPECT_TRUE(row->second->hasExtern) << lookup;
        EXPECT_EQ(row->second->assembly, assemblies[lookup]) << lookup;
    }
    for (const auto& [lookup, call] : rows)
    {
        if (call->hasExtern)
        {
            EXPECT_EQ(1u, externs.count(lookup)) << "row without its extern: " << lookup;
        }
        else if (lookup.find('(') == std::string::npos)
        {
            for (const auto& [externLookup, method] : externs)
                EXPECT_NE(lookup, ShortName(externLookup)) << "a name-only row has an extern: " << externLookup;
        }
    }
}

// The registration list and the manifest come from the one table: the same calls in the same
// order, registered raw or normally alike.
TEST(InternalCallTable, RegistrationListFollowsTheManifest)
{
    size_t count = 0;
    const InternalCallRegistration* calls = GetInternalCallRegistrations(count);
    const std::vector<ManifestCall>& rows = ReadManifest().calls;
    ASSERT_EQ(rows.size(), count);
    size_t normal = 0;
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(calls[i].name);
        EXPECT_EQ(rows[i].lookup, calls[i].lookup);
        EXPECT_EQ(ShortName(rows[i].lookup), calls[i].name);
        EXPECT_EQ(rows[i].raw, calls[i].raw);
        EXPECT_EQ(rows[i].status == "staged", calls[i].staged);
        normal += calls[i].raw ? 0 : 1;
    }
    // Blocking calls (saving, loading, read-backs, rendering) keep the runtime's transition; the
    // hot accessors are raw.
    EXPECT_LT(normal, count / 10);
    const std::pair<const char*, bool> kRegistrations[] = {
        {"VuzadEngine.Transform::get_position_Injected", true},
        {"VuzadEngine.Time::get_deltaTime", true},
        {"VuzadEngine.LineRenderer::SetPosition_Injected", true},
        {"VuzadEngine.Component::get_transform", true},
        {"VuzadEngine.CanvasRenderer::SetColor_Injected", true},
        {"VuzadEngine.CanvasRenderer::SetMesh", true},
        {"VuzadEngine.Canvas::get_sortingOrder", true},
        {"VuzadEngine.RectTransformUtility::PointInRectangle_Injected", true},
        {"VuzadEngine.PlayerPrefs::Save", false},
        {"VuzadEngine.Resources::Load", false},
        {"VuzadEngine.Texture2D::ReadPixelsImpl_Injected", false},
        {"VuzadEngine.Camera::Render", false},
    };
    for (const auto& [name, raw] : kRegistrations)
    {
        size_t index = 0;
        while (index < count && ShortName(calls[index].lookup) != name)
            ++index;
        ASSERT_LT(index, count) << name;
        EXPECT_EQ(raw, calls[index].raw) << name;
    }
}

namespace
{
// The externs of the engine assemblies the runtime cannot resolve (lookup names), and how many
// there are, as the environment left them once the assemblies were loaded, before any script.
struct StartupResolution
{
    std::vector<std::string> unresolved;
    size_t checkedCount = 0;
};
StartupResolution s_Startup;

void RecordStartupResolution()
{
    const std::map<std::string, ScriptingMethodPtr> externs = EngineExterns();
    s_Startup.checkedCount = externs.size();
    for (const auto& [lookup, method] : externs)
        if (!ScriptingInternalCallResolves(method))
            s_Startup.unresolved.push_back(lookup);
}
[[maybe_unused]] const bool s_StartupObserver = SetScriptingTestStartObserver(&RecordStartupResolution);
}

// Checked by the test environment once the assemblies are loaded, before any script ran: the
// runtime resolves every extern of the engine assemblies (staged ones to the function that raises
// MissingMethodException).
TEST(InternalCallTable, EveryEngineExternResolvedAtStart)
{
    EXPECT_GT(s_Startup.checkedCount, 50u);
    EXPECT_EQ(std::vector<std::string>(), s_Startup.unresolved);
}

// Every row has its native body: none is left staged. (A call whose body is not bound raises
// MissingMethodException with its lookup name: ScriptingRuntime.UnboundEngineInternalCallRaisesNamedException.)
TEST(InternalCallTable, NoRowIsStaged)
{
    for (const ManifestCall& call : ReadManifest().calls)
        EXPECT_NE("staged", call.status) << call.lookup;
}

// An instance call on an engine object without a native object raises NullReferenceException with
// an empty message; on a pointer-backed object with a zero pointer ArgumentNullException
// "_vuzad_self". Every bound row of this library with either self check is called.
TEST(InternalCallTable, InstanceCallsCheckTheirSelfFirst)
{
    const std::map<std::string, ScriptingMethodPtr> externs = EngineExterns();
    int32_t checkedCalls = 0;
    for (const ManifestCall& call : ReadManifest().calls)
    {
        if (call.status != "implemented" || call.library != "Scripting" || (call.self != "engine" && call.self != "pointer"))
            continue;
        SCOPED_TRACE(call.lookup);
        const auto found = externs.find(call.lookup);
        ASSERT_NE(externs.end(), found);
        ScriptingObjectPtr unbound = ScriptingObjectNew(ScriptingMethodGetDeclaringClass(found->second));
        ASSERT_NE(nullptr, unbound);
        ASSERT_EQ(nullptr, ScriptingObjectGetCachedPtr(unbound));
        const char* expected = call.self == "engine" ? "System.NullReferenceException|"
                                                     : "System.ArgumentNullException|Value cannot be null.\nParameter name: _vuzad_self";
        EXPECT_EQ(expected, CallWithDefaults(found->second, unbound));
        ++checkedCalls;
    }
    EXPECT_GT(checkedCalls, 20);
}

// The value types that cross by address have the table's size in managed code (Marshal.SizeOf and
// the runtime's element size); the native side is checked when the table is compiled.
TEST(InternalCallTable, ValueTypeSizesAgreeWithManagedCode)
{
    ASSERT_FALSE(ReadManifest().valueSizes.empty());
    for (const auto& [type, record] : ReadManifest().valueSizes)
    {
        const auto& [size, assembly] = record;
        SCOPED_TRACE(type);
        const size_t dot = type.rfind('.');
        ScriptingClassPtr klass = LookupScriptingClass(assembly.c_str(), type.substr(0, dot).c_str(), type.substr(dot + 1).c_str());
        ASSERT_NE(nullptr, klass);
        EXPECT_EQ(size, ScriptingClassArrayElementSize(klass));
        ScriptingInvocation marshalSize(TestMethod("BindingCalls", "MarshalSize"));
        marshalSize.AddObject(ScriptingClassGetSystemTypeObject(klass));
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(size, marshalSize.InvokeInt(&exception));
        EXPECT_EQ(nullptr, exception);
    }
}

namespace
{
std::vector<std::pair<std::string, const void*>>& Hooked()
{
    static std::vector<std::pair<std::string, const void*>> pairs;
    return pairs;
}

bool s_HookOn = false;

void RecordPair(const char* name, const void* function)
{
    if (s_HookOn)
        Hooked().emplace_back(name, function);
}

int32_t FirstFunction()
{
    return 1;
}

int32_t SecondFunction()
{
    return 2;
}
}

// Every pair reaches every hook in order, raw or not; a name registered again keeps the later
// function.
TEST(InternalCallTable, SecondRegistrationOfANameWins)
{
    static bool s_Added = false;
    if (!s_Added)
        RegisterInternalCallHook(&RecordPair);
    s_Added = true;
    Hooked().clear();
    s_HookOn = true;
    const void* first = reinterpret_cast<const void*>(&FirstFunction);
    const void* second = reinterpret_cast<const void*>(&SecondFunction);
    ScriptingRegisterRawInternalCall("ScriptingTests.Twice::Call", first);
    ScriptingRegisterInternalCall("ScriptingTests.Twice::Call", second);
    s_HookOn = false;
    const std::vector<std::pair<std::string, const void*>> expected = {{"ScriptingTests.Twice::Call", first}, {"ScriptingTests.Twice::Call", second}};
    EXPECT_EQ(expected, Hooked());
    EXPECT_EQ(second, ScriptingFindInternalCall("ScriptingTests.Twice::Call"));
    EXPECT_EQ(nullptr, ScriptingFindInternalCall("ScriptingTests.Twice::Never"));
}

namespace
{
int s_TemporariesEnded = 0;

struct Temporary
{
    ~Temporary() { ++s_TemporariesEnded; }
};

// Writes its result, then raises the refusal the engine function left in the slot.
void RefusingCall_Injected(bool refuse, Vector3f* result)
{
    ExceptionSlot slot;
    Temporary temporary;
    if (refuse)
        *slot.Get() = CreateArgumentException("Refused %d.", 3);
    *result = Vector3f(5.0f, 0.0f, 0.0f);
}
}

// The slot's exception reaches the managed caller after the body's temporaries ended, with the
// value result already copied out; without one the call returns normally.
TEST(BindingSupport, ExceptionSlotRaisesAfterResultsAreCopiedOut)
{
    static const bool s_Registered =
        (ScriptingRegisterInternalCall("ScriptingTests.BindingCalls::RefusingCall_Injected", reinterpret_cast<const void*>(&RefusingCall_Injected)),
         true);
    ASSERT_TRUE(s_Registered);
    struct Case
    {
        bool refuse;
        const char* expected;
    };
    for (const Case& c : {Case{true, "System.ArgumentException|Refused 3.|5"}, Case{false, "none||5"}})
    {
        s_TemporariesEnded = 0;
        ScriptingInvocation invocation(TestMethod("BindingCalls", "CallRefusing"));
        invocation.AddBoolean(c.refuse);
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_STREQ(c.expected, ScriptingStringToCoreString(invocation.InvokeString(&exception)).c_str());
        EXPECT_EQ(nullptr, exception);
        EXPECT_EQ(1, s_TemporariesEnded);
    }
}

namespace
{
void RequireObject(ScriptingObjectPtr target, bool declaredNotNull)
{
    ObjectArgumentMarshal<Object> argument(target);
    if (declaredNotNull)
        argument.GetNativeOrRaiseArgumentNull("target");
    else
        argument.GetNativeOrRaise();
}
}

// A required engine-object argument that is null or unbound raises the empty-message
// NullReferenceException; one declared not nullable ArgumentNullException naming it.
TEST(BindingSupport, RequiredObjectArguments)
{
    static const bool s_Registered =
        (ScriptingRegisterInternalCall("ScriptingTests.BindingCalls::RequireObject", reinterpret_cast<const void*>(&RequireObject)), true);
    ASSERT_TRUE(s_Registered);
    ScriptingObjectPtr unbound = ScriptingObjectNew(LookupScriptingClass("VuzadEngine.CoreModule.dll", "VuzadEngine", "Object"));
    struct Case
    {
        ScriptingObjectPtr target;
        bool declaredNotNull;
        const char* expected;
    };
    for (const Case& c : {Case{nullptr, false, "System.NullReferenceException|"},
                          Case{unbound, false, "System.NullReferenceException|"},
                          Case{nullptr, true, "System.ArgumentNullException|Value cannot be null.\nParameter name: target"},
                          Case{unbound, true, "System.ArgumentNullException|Value cannot be null.\nParameter name: target"}})
    {
        ScriptingInvocation invocation(TestMethod("BindingCalls", "CallRequire"));
        invocation.AddObject(c.target);
        invocation.AddBoolean(c.declaredNotNull);
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_STREQ(c.expected, ScriptingStringToCoreString(invocation.InvokeString(&exception)).c_str());
        EXPECT_EQ(nullptr, exception);
    }
}

TEST(BindingSupport, StringArgumentForms)
{
    StringArgumentMarshal none(nullptr);
    EXPECT_TRUE(none.IsNull());
    EXPECT_STREQ("", none.ToCoreString().c_str());
    EXPECT_EQ(nullptr, none.ToNullableCString());

    StringArgumentMarshal text(ScriptingStringNew("h\xC3\xA9llo"));
    const char* converted = text.ToNullableCString();
    EXPECT_STREQ("h\xC3\xA9llo", converted);
    // Converted once: the second use reads the same characters.
    EXPECT_EQ(converted, text.ToCoreString().c_str());

    StringArgumentMarshal empty(ScriptingStringNew(""));
    ASSERT_NE(nullptr, empty.ToNullableCString());
    EXPECT_STREQ("", empty.ToNullableCString());
}

// A borrowed array views the managed elements themselves; null and empty arrays give empty views.
TEST(BindingSupport, BorrowedArrayViewsTheManagedElements)
{
    ScriptingClassPtr int32Class = ScriptingGetCorlibClass("System", "Int32");
    ScriptingArrayPtr array = ScriptingArrayNew(int32Class, sizeof(int32_t), 3);
    for (int32_t i = 0; i < 3; ++i)
        *static_cast<int32_t*>(ScriptingArrayElementAddress(array, i, sizeof(int32_t))) = 10 + i;
    {
        const BorrowedArray<int32_t> view(array);
        ASSERT_EQ(3u, view.size());
        EXPECT_EQ(ScriptingArrayElementAddress(array, 0, sizeof(int32_t)), view.begin());
        EXPECT_EQ(12, view.Get()[2]);
        EXPECT_FALSE(view.Get().owns_data());
    }
    // The view never frees or changes the managed storage.
    EXPECT_EQ(11, *static_cast<int32_t*>(ScriptingArrayElementAddress(array, 1, sizeof(int32_t))));
    EXPECT_EQ(0u, BorrowedArray<int32_t>(nullptr).size());
    EXPECT_EQ(0u, BorrowedArray<int32_t>(ScriptingArrayNew(int32Class, sizeof(int32_t), 0)).size());
}

// An invocation of a method slot the class table could not fill is skipped with the default
// result instead of reaching the runtime.
TEST(BindingSupport, InvocationOfAnEmptyMethodSlotIsSkipped)
{
    ScriptingInvocation invocation(static_cast<ScriptingMethodPtr>(nullptr));
    invocation.AddInt(1);
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&invocation);
    EXPECT_EQ(nullptr, invocation.Invoke(&exception));
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(0, invocation.InvokeInt(nullptr));
    EXPECT_FALSE(invocation.InvokeBoolean(nullptr));
}
