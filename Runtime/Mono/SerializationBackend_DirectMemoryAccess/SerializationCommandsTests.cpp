// Command lists of script classes: which fields get which command functions, in which order,
// with which records; the depth limit and 64-bit enum reports; the cache's entries.
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Every Marker instance stores its own Id through this volatile, so the store can't be dropped and
// the bodies stay different. Were they identical, a linker that folds equal functions could give
// two of them one address, and the address comparisons below would no longer tell them apart.
volatile int s_Marker = 0;

// Distinct command functions, recognised by address in the lists built.
template<int Id>
void Marker(const SerializationCommandData&, SerializationCommandState&)
{
    // The tests compare addresses and never run a command list, so the stored value itself is not
    // read anywhere.
    s_Marker = Id;
}

// Row functions take ids from base plus row: row 3 gets 103 as field function, 203 as element
// function and 303 as fixed-buffer function. The ranges stay apart as long as there are no more
// than 100 rows.
constexpr int kFieldBase = 100;
constexpr int kElementBase = 200;
constexpr int kFixedBase = 300;

// The row number is a template argument, so it must be known at compile time; a pack expansion
// does what a run-time loop over Rows could not.
template<int... Rows>
void FillRows(BuiltinTypeFunctions (&functions)[kBuiltinTypeRowCount], std::integer_sequence<int, Rows...>)
{
    ((functions[Rows] = BuiltinTypeFunctions{&Marker<kFieldBase + Rows>, &Marker<kElementBase + Rows>, &Marker<kFixedBase + Rows>}), ...);
}

// The ids 1 to 8 of the generic entries lie below the first row base, so none of these functions
// can equal a row's function.
const SerializationCommandFunction kCallback = &Marker<1>;
const SerializationCommandFunction kArray = &Marker<2>;
const SerializationCommandFunction kNestedField = &Marker<3>;
const SerializationCommandFunction kNestedElement = &Marker<4>;
const SerializationCommandFunction kReferenceField = &Marker<5>;
const SerializationCommandFunction kReferenceElement = &Marker<6>;
const SerializationCommandFunction kObjectField = &Marker<7>;
const SerializationCommandFunction kObjectElement = &Marker<8>;

// Names the same Marker instance that FillRows stored for this row, so an expected command can be
// written without looking into the table.
template<int Row>
SerializationCommandFunction RowField()
{
    return &Marker<kFieldBase + Row>;
}
template<int Row>
SerializationCommandFunction RowElement()
{
    return &Marker<kElementBase + Row>;
}

// Builds a separate table on each call and keeps no pointer to it; the callers pass it straight to
// Register.
TransferFunctionScriptingTraits* NewTestTraits()
{
    TransferFunctionScriptingTraits* traits = VZ_NEW(TransferFunctionScriptingTraits, kMemSerialization)();
    BuiltinTypeFunctions functions[kBuiltinTypeRowCount];
    FillRows(functions, std::make_integer_sequence<int, kBuiltinTypeRowCount>());
    traits->AddBuiltinTypeRows(functions, kObjectField, kObjectElement);
    traits->callbackCommand = kCallback;
    traits->arrayCommand = kArray;
    // The nested-class and managed-reference entries carry no class and no fixed-buffer function,
    // unlike a row such as the GUI style's, which names its class.
    traits->nestedClassCommands = BuiltinTypeCommands{nullptr, kNestedField, kNestedElement, nullptr, 0, 0};
    traits->managedReferenceCommands = BuiltinTypeCommands{nullptr, kReferenceField, kReferenceElement, nullptr, 0, 0};
    return traits;
}

// One built command in a comparable form: the field name (or the callback), function, children.
struct Built
{
    // Both callbacks run the same function, so the name has to tell them apart: "<before>" or
    // "<after>" takes the place of a field name.
    std::string name;
    SerializationCommandFunction execute;
    // How many of the commands that follow belong to this one: 3 for m_Nested in CallbackScript,
    // whose content is two callbacks and m_Inner.
    int32_t children;

    bool operator==(const Built& other) const { return name == other.name && execute == other.execute && children == other.children; }
};

// gtest finds this by argument-dependent lookup, so it must stay in Built's namespace. The cast to
// a data pointer is needed because a stream would otherwise print a function pointer as a bool.
void PrintTo(const Built& built, std::ostream* out)
{
    *out << "{" << built.name << ", " << reinterpret_cast<const void*>(built.execute) << ", " << built.children << "}";
}

// The command tables are shared by the whole suite while the cache is emptied after each test, so
// a test starts without entries but must not leave a changed table behind.
class SerializationCommandsTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A list can't be built for a key without a table, so this has to come before the first
        // GetEntry. Key code 7 appears with more than one second value and is therefore registered
        // more than once.
        for (SerializationCommandKey key : SerializationCache::kCoreKeys)
            TransferFunctionScriptingTraitsCache::Register(key.code, NewTestTraits());
    }
    static void TearDownTestSuite()
    {
        // Cached lists hold the marker functions, so they go before the tables do. Initialize
        // comes last because the null registrations above it would otherwise undo its work.
        SerializationCache::Clear();
        for (SerializationCommandKey key : SerializationCache::kCoreKeys)
            TransferFunctionScriptingTraitsCache::Register(key.code, nullptr);
        TransferFunctionScriptingTraitsCache::Initialize();
    }
    // GetEntry returns a cached entry without building it again. Tests that count reports or
    // entries rely on this to see a real build.
    void TearDown() override { SerializationCache::Clear(); }

    // Keeps the expected reports of the classes below off the console.
    TestConsoleCapture m_Quiet;

    // The result points into the cached entry, so it must not be used after
    // SerializationCache::Clear.
    static const SerializationCommandList* List(const char* className, SerializationCommandKey key)
    {
        ScriptingClassPtr klass = TestClass(className);
        EXPECT_NE(nullptr, klass) << className;
        return SerializationCache::CacheEntry::Find(SerializationCache::GetEntry(klass), key);
    }

    static std::vector<Built> Commands(const char* className, SerializationCommandKey key = {3, 0})
    {
        std::vector<Built> built;
        const SerializationCommandList* list = List(className, key);
        EXPECT_NE(nullptr, list) << className;
        if (list == nullptr)
            return built;
        for (const SerializationCommand& command : list->commands)
        {
            // A command may have no field name, and constructing a std::string from null is
            // undefined, so null becomes an empty name.
            std::string name = command.data.fieldName != nullptr ? command.data.fieldName : "";
            if (command.data.invokeBeforeSerialize)
                name = "<before>";
            if (command.data.invokeAfterDeserialize)
                name = "<after>";
            built.push_back(Built{name, command.execute, command.data.childCommandCount});
        }
        return built;
    }

    // The list is flat, so fields of nested classes are searched as well and the first match wins.
    // The pointer stays inside the list's array, which lets a caller step on to the children that
    // follow it.
    static const SerializationCommand* Find(const char* className, const char* fieldName)
    {
        const SerializationCommandList* list = List(className, {3, 0});
        if (list != nullptr)
            for (const SerializationCommand& command : list->commands)
                if (command.data.fieldName != nullptr && std::string(command.data.fieldName) == fieldName)
                    return &command;
        return nullptr;
    }
};

// A class without serialized fields still gets its six slots with empty lists, so a caller can
// tell "nothing to transfer" from "no list for this key", for which Find returns null. Asking
// twice must give the same pointer.
TEST_F(SerializationCommandsTest, EntryHoldsTheCoreKeysInBuildOrder)
{
    SerializationCache::CacheEntry* entry = SerializationCache::GetEntry(TestClass("NoSerializedFields"));
    ASSERT_NE(nullptr, entry);
    ASSERT_EQ(6, entry->slotCount);
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(SerializationCache::kCoreKeys[i], entry->keys[i]) << i;
        EXPECT_TRUE(entry->lists[i].commands.empty()) << i;
    }
    EXPECT_EQ(entry, SerializationCache::GetEntry(TestClass("NoSerializedFields")));
    EXPECT_EQ(nullptr, SerializationCache::GetEntry(nullptr));
    EXPECT_EQ(nullptr, SerializationCache::CacheEntry::Find(nullptr, {3, 0}));
    EXPECT_EQ(nullptr, SerializationCache::CacheEntry::Find(entry, {7, 2}));
    EXPECT_EQ(&entry->lists[3], SerializationCache::CacheEntry::Find(entry, {7, 1}));
}

// Two different refusals are checked: {9, 0} fails because no table is registered for it, while
// {1, 0} has a table and fails because the slots are used up.
TEST_F(SerializationCommandsTest, EntryRefusesKeysBeyondItsSlotsAndKindsWithoutTable)
{
    SerializationCache::CacheEntry* entry = SerializationCache::GetEntry(TestClass("VisibilityRules"));
    ASSERT_NE(nullptr, entry);
    uint8_t reported = 0;
    EXPECT_FALSE(SerializationCache::BuildCommandsForKey({9, 0}, TestClass("VisibilityRules"), *entry, reported));
    // The start index is read once, since every successful build raises slotCount itself.
    // Repeating {3, 0} succeeds, so a key that is already present still takes another slot.
    for (int32_t i = entry->slotCount; i < SerializationCache::CacheEntry::kSlotCount; ++i)
        EXPECT_TRUE(SerializationCache::BuildCommandsForKey({3, 0}, TestClass("VisibilityRules"), *entry, reported));
    EXPECT_FALSE(SerializationCache::BuildCommandsForKey({1, 0}, TestClass("VisibilityRules"), *entry, reported));
    EXPECT_EQ(SerializationCache::CacheEntry::kSlotCount, entry->slotCount);
}

// Registered extra builders add their keys after the core keys of every new entry; a removed
// builder adds nothing, and a builder registered twice runs once.
TEST_F(SerializationCommandsTest, ExtraBuildersAddTheirKeysToNewEntries)
{
    // The table has to be there before GetEntry runs the builder, which expects its build to
    // succeed.
    TransferFunctionScriptingTraitsCache::Register(9, NewTestTraits());
    struct Builders
    {
        static void Nine(ScriptingClassPtr klass, SerializationCache::CacheEntry& entry, uint8_t& reported)
        {
            EXPECT_TRUE(SerializationCache::BuildCommandsForKeyCode(9, klass, entry, reported));
        }
    };
    RegisterSerializationCommandBuilder(&Builders::Nine);
    RegisterSerializationCommandBuilder(&Builders::Nine);
    SerializationCache::CacheEntry* entry = SerializationCache::GetEntry(TestClass("VisibilityRules"));
    ASSERT_NE(nullptr, entry);
    ASSERT_EQ(7, entry->slotCount);
    EXPECT_EQ((SerializationCommandKey{9, 0}), entry->keys[6]);
    // Key 9 uses a table of the same make, so its list must come out as long as the core list in
    // slot 1.
    EXPECT_EQ(entry->lists[1].commands.size(), entry->lists[6].commands.size());

    // The builder goes before its table; in the other order an entry built in between would fail
    // the builder's own expectation. The last check needs a different class, because the cached
    // entry of VisibilityRules keeps its seven slots.
    UnregisterSerializationCommandBuilder(&Builders::Nine);
    TransferFunctionScriptingTraitsCache::Register(9, nullptr);
    EXPECT_EQ(6, SerializationCache::GetEntry(TestClass("NoSerializedFields"))->slotCount);
}

TEST_F(SerializationCommandsTest, TwoThreadsBuildingOneClassEndWithOneEntry)
{
    ScriptingClassPtr klass = TestClass("FieldKinds");
    // Taken before either thread starts, so the growth of exactly one shows that the second
    // builder added no entry of its own.
    const size_t before = SerializationCache::GetEntryCount();
    SerializationCache::CacheEntry* found[2] = {};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while threads run. Each thread
    // writes its own element of found, so no lock is needed, and the joins come before the first
    // read.
    for (int32_t i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            ManagedThreadScope scope;
            found[i] = SerializationCache::GetEntry(klass);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_NE(nullptr, found[0]);
    EXPECT_EQ(found[0], found[1]);
    EXPECT_EQ(before + 1, SerializationCache::GetEntryCount());
    EXPECT_EQ(found[0], SerializationCache::GetEntry(klass));
}

// Whole vectors are compared, so an extra, missing or reordered command fails as well.
// DerivedFields pins the order across a hierarchy: the base class's field comes before the derived
// one's.
TEST_F(SerializationCommandsTest, FieldRules)
{
    EXPECT_TRUE(Commands("NoSerializedFields").empty());
    // Private without a marking, statics, delegates, dictionaries and other generics are dropped;
    // a field of the script's own class is an engine-object reference.
    EXPECT_EQ((std::vector<Built>{{"m_Public", RowField<kRowInt32>(), 0}, {"m_Marked", RowField<kRowInt32>(), 0}, {"m_OwnScript", kObjectField, 0}}),
              Commands("VisibilityRules"));
    EXPECT_EQ((std::vector<Built>{{"m_One", RowField<kRowInt32>(), 0}, {"m_Two", RowField<kRowSingle>(), 0}}), Commands("AllPrivates"));
    EXPECT_EQ((std::vector<Built>{{"m_Base", RowField<kRowInt32>(), 0}, {"m_Derived", RowField<kRowInt32>(), 0}}), Commands("DerivedFields"));
}

TEST_F(SerializationCommandsTest, CallbacksComeFirstAndLastExceptInFullRemapping)
{
    const std::vector<Built> nested = {{"<before>", kCallback, 0}, {"m_Inner", RowField<kRowInt32>(), 0}, {"<after>", kCallback, 0}};
    std::vector<Built> expected = {{"<before>", kCallback, 0}, {"m_Nested", kNestedField, 3}};
    // The children stand directly behind m_Nested and ahead of the outer closing callback, which
    // makes six commands in all.
    expected.insert(expected.end(), nested.begin(), nested.end());
    expected.push_back({"<after>", kCallback, 0});
    EXPECT_EQ(expected, Commands("CallbackScript", {3, 0}));
    // Nested lists are built with the same key: without the int field, and in full remapping
    // without the closing callbacks.
    EXPECT_EQ((std::vector<Built>{{"<before>", kCallback, 0},
                                  {"m_Nested", kNestedField, 2},
                                  {"<before>", kCallback, 0},
                                  {"<after>", kCallback, 0},
                                  {"<after>", kCallback, 0}}),
              Commands("CallbackScript", {7, 1}));
    // Both variants of key 7 give m_Nested two children, but different ones: the two callbacks for
    // {7, 1}, the opening callback and m_Inner for {7, 0}.
    EXPECT_EQ((std::vector<Built>{
                  {"<before>", kCallback, 0}, {"m_Nested", kNestedField, 2}, {"<before>", kCallback, 0}, {"m_Inner", RowField<kRowInt32>(), 0}}),
              Commands("CallbackScript", {7, 0}));
    // The base class contributes its fields but not its callbacks.
    expected.insert(expected.end() - 1, Built{"m_More", RowField<kRowInt32>(), 0});
    // Inserting before the last element puts m_More behind the nested block and ahead of the
    // closing callback, seven commands in all. Using {1, 0} here also holds that key to the list
    // shape checked for {3, 0}.
    EXPECT_EQ(expected, Commands("DerivedCallbackScript", {1, 0}));
}

TEST_F(SerializationCommandsTest, FieldKindsGetTheirCommands)
{
    struct Case
    {
        const char* field;
        SerializationCommandFunction execute;
        // Null for anything that is not an array or list; for those, execute is the shared array
        // function and this one handles the elements.
        SerializationCommandFunction element;
        int32_t children;
        uint32_t metaFlags;
        uint8_t isManagedReference;
    };
    // An array of a nested class still has children: m_PlainList counts 1 for the element's
    // m_Value. A fixed buffer is no array here, as m_Buffer runs its row's fixed-buffer function
    // directly and hangs below m_Fixed as its single child. m_ReferenceOnInt expects the plain int
    // row with a zero reference flag.
    const Case cases[] = {
        {"m_IntArray", kArray, RowElement<kRowInt32>(), 0, 0, 0},
        {"m_IntList", kArray, RowElement<kRowInt32>(), 0, 0, 0},
        {"m_PlainList", kArray, kNestedElement, 1, 0, 0},
        {"m_Struct", kNestedField, nullptr, 2, 0, 0},
        {"m_Plain", kNestedField, nullptr, 1, 0, 0},
        {"m_Object", kObjectField, nullptr, 0, 0, 0},
        {"m_Flag", RowField<kRowBoolean>(), nullptr, 0, kMetaIntegerAsBoolean, 0},
        {"m_Letter", RowField<kRowChar>(), nullptr, 0, kMetaCharacter, 0},
        {"m_Small", RowField<kRowInt32>(), nullptr, 0, 0, 0},
        {"m_Fixed", kNestedField, nullptr, 1, 0, 0},
        {"m_Buffer", &Marker<kFixedBase + kRowInt32>, nullptr, 0, kMetaFixedBuffer, 0},
        {"m_AnyReference", kReferenceField, nullptr, 0, 0, 1},
        {"m_Shapes", kArray, kReferenceElement, 0, 0, 1},
        {"m_ReferenceOnInt", RowField<kRowInt32>(), nullptr, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const SerializationCommand* command = Find("FieldKinds", c.field);
        // Stops the test at the first field without a command, because the checks below read
        // through the pointer.
        ASSERT_NE(nullptr, command) << c.field;
        EXPECT_EQ(c.execute, command->execute) << c.field;
        EXPECT_EQ(c.element, command->data.elementCommand) << c.field;
        EXPECT_EQ(c.children, command->data.childCommandCount) << c.field;
        EXPECT_EQ(c.metaFlags, command->data.metaFlags) << c.field;
        EXPECT_EQ(c.isManagedReference, command->data.isManagedReference) << c.field;
    }
    // The loop above has already found commands in this class, so null here means that the field
    // has none, not that the list is absent.
    for (const char* dropped : {"m_Large", "m_NotAccepted", "m_NotSerializable", "m_CoreLibrary"})
        EXPECT_EQ(nullptr, Find("FieldKinds", dropped)) << dropped;
    const SerializationCommand* list = Find("FieldKinds", "m_PlainList");
    ASSERT_NE(nullptr, list);
    EXPECT_STREQ("Plain", list->data.elementTypeName);
    EXPECT_EQ(TestClass("Plain"), list->data.valueClass);
    // Stepping one past the list's command reaches its only child, since children are stored right
    // behind their parent.
    EXPECT_EQ(std::string("m_Value"), list[1].data.fieldName);
}

// m_Struct and m_Plain disappear together with their children, whereas m_Fixed stays and has
// m_Buffer behind it as its child.
TEST_F(SerializationCommandsTest, ReferencesOnlyKeepsWhatReachesObjects)
{
    std::vector<std::string> names;
    for (const Built& built : Commands("FieldKinds", {7, 1}))
        names.push_back(built.name);
    EXPECT_EQ((std::vector<std::string>{"m_Object", "m_Fixed", "m_Buffer", "m_AnyReference"}), names);
}

TEST_F(SerializationCommandsTest, DepthLimitNamesTheScriptOfTheRefusedFieldsClassOnTheMainThread)
{
    // The script has to exist before the entry is built, since the warning picks up its context
    // while building. Level8 is the class that declares the refused field, not the class the build
    // was started for.
    MonoScript* script = CreateMonoScriptForClass(TestClass("Level8"));
    ASSERT_NE(nullptr, script);
    struct Case
    {
        bool mainThread;
        InstanceID context;
    };
    // On another thread the same warning is expected without a context, even though the script
    // exists.
    const Case cases[] = {{true, script->GetInstanceID()}, {false, 0}};
    for (const Case& c : cases)
    {
        // Without this the second case would find the first one's entry, build nothing and log
        // nothing.
        SerializationCache::Clear();
        ScopedLogCapture log;
        if (c.mainThread)
            SerializationCache::GetEntry(TestClass("DeepScript"));
        else
            std::thread([] {
                ManagedThreadScope scope;
                SerializationCache::GetEntry(TestClass("DeepScript"));
            }).join();
        // Has to stop the test on a mismatch, because the next line reads the first entry.
        ASSERT_EQ(1u, log.GetEntries().size()) << c.mainThread;
        EXPECT_EQ(c.context, log.GetEntries()[0].instanceID) << c.mainThread;
    }
    // A later test expects instance ID 0 for this same refused field, which holds only while no
    // script of Level8 is left.
    DestroySingleObject(script);
}

TEST_F(SerializationCommandsTest, LargeEnumIsReportedOnEveryListBuilt)
{
    ScopedLogCapture log;
    SerializationCache::GetEntry(TestClass("FieldKinds"));
    std::vector<const CapturedLogEntry*> reports;
    for (const CapturedLogEntry& entry : log.GetEntries())
        reports.push_back(&entry);
    // One report for each of the six core keys, in contrast to the depth warning, which appears
    // once for the whole entry.
    ASSERT_EQ(6u, reports.size());
    for (const CapturedLogEntry* entry : reports)
    {
        EXPECT_EQ("Unsupported enum type 'ScriptingTests.LargeEnum' used for field 'm_Large' in class 'FieldKinds'", entry->message);
        EXPECT_EQ("Runtime/Mono/SerializationBackend_DirectMemoryAccess/EmitSerializationCommandsForField", entry->file);
        EXPECT_EQ(152, entry->line);
    }
}

TEST_F(SerializationCommandsTest, DepthLimitDropsClassesOnceReported)
{
    struct Case
    {
        const char* script;
        const char* refused;
        const char* hierarchy;
    };
    // The hierarchy runs from the refused field at depth 8 down to the script's own field at depth
    // 0, so depth 7 is the last one accepted. In the cycle, CycleA falls on odd depths and CycleB
    // on even ones, which is why CycleB is refused. CycleB also has m_Next, but just the first
    // refusal, m_Hidden, is reported.
    const Case cases[] = {
        {"DeepScript",
         "ScriptingTests::Level8.m_Class",
         "8: ScriptingTests::Level8.m_Class\n7: ScriptingTests::Level7.m_Next\n6: ScriptingTests::Level6.m_Next\n5: ScriptingTests::Level5.m_Next\n"
         "4: ScriptingTests::Level4.m_Next\n3: ScriptingTests::Level3.m_Next\n2: ScriptingTests::Level2.m_Next\n1: ScriptingTests::Level1.m_Next\n"
         "0: ScriptingTests::DeepScript.m_Next\n"},
        {"CycleScript",
         "ScriptingTests::CycleB.m_Hidden",
         "8: ScriptingTests::CycleB.m_Hidden\n7: ScriptingTests::CycleA.m_Next\n6: ScriptingTests::CycleB.m_Next\n5: ScriptingTests::CycleA.m_Next\n"
         "4: ScriptingTests::CycleB.m_Next\n3: ScriptingTests::CycleA.m_Next\n2: ScriptingTests::CycleB.m_Next\n1: ScriptingTests::CycleA.m_Next\n"
         "0: ScriptingTests::CycleScript.m_A\n"},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        SerializationCache::CacheEntry* entry = SerializationCache::GetEntry(TestClass(c.script));
        ASSERT_NE(nullptr, entry) << c.script;
        ASSERT_EQ(1u, log.GetEntries().size()) << c.script;
        const CapturedLogEntry& warning = log.GetEntries()[0];
        EXPECT_EQ(std::string("Serialization depth limit 7 exceeded at '") + c.refused +
                      "'. There may be an object composition cycle in one or more of your serialized classes.\n\nSerialization hierarchy:\n" +
                      c.hierarchy,
                  warning.message);
        EXPECT_EQ("Runtime/Mono/SerializationBackend_DirectMemoryAccess/ShouldTransferField", warning.file);
        EXPECT_EQ(128, warning.line);
        EXPECT_EQ(kModeWarning, warning.mode);
        EXPECT_EQ(0, warning.instanceID) << "no script has the refused field's class";
        // One warning was logged, yet every list carries the flag: the state is handed on from key
        // to key, so later lists stay quiet but still record that something was dropped.
        for (int32_t i = 0; i < entry->slotCount; ++i)
            EXPECT_EQ(1, entry->lists[i].depthLimitReported) << c.script << " " << i;
    }
    // Struct and built-in fields at the limit keep their commands.
    std::vector<std::string> names;
    for (const Built& built : Commands("DeepScript"))
        names.push_back(built.name);
    // Eight m_Next commands cover depths 0 to 7. Level8's class field is missing, while its struct
    // and built-in fields at depth 8 remain.
    EXPECT_EQ((std::vector<std::string>{"m_Next", "m_Next", "m_Next", "m_Next", "m_Next", "m_Next", "m_Next", "m_Next", "m_Struct", "m_A", "m_B"}),
              names);
}

TEST_F(SerializationCommandsTest, ArrayViewReadsArraysAndListCounts)
{
    ScriptingClassPtr klass = TestClass("ArrayHolder");
    ASSERT_NE(nullptr, klass);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNewAndConstruct(klass, &exception);
    ASSERT_NE(nullptr, object);
    const SerializationCommandState state{1, object, klass, -1, nullptr, nullptr, nullptr, 0};
    // The same state without an object; every field must then report a count of -1.
    const SerializationCommandState noData{1, nullptr, klass, -1, nullptr, nullptr, nullptr, 0};
    struct Case
    {
        const char* field;
        int32_t count;
        int32_t arrayLength;
    };
    // A list's backing array can be longer than the list: m_List holds 3 items in an array of 8,
    // so the count must not be taken from the array's length. A null field gives -1, which keeps
    // it apart from an empty one.
    const Case cases[] = {{"m_Array", 5, 5}, {"m_List", 3, 8}, {"m_NullList", -1, -1}, {"m_NullArray", -1, -1}};
    for (const Case& c : cases)
    {
        const SerializationCommand* command = Find("ArrayHolder", c.field);
        ASSERT_NE(nullptr, command) << c.field;
        const SerializationArrayContents contents = SerializationArrayViewGet(command->data, state);
        EXPECT_EQ(c.count, contents.count) << c.field;
        // The length is asked for only when there is an array; otherwise -1 stands in, matching
        // the expected value of the null cases.
        EXPECT_EQ(c.arrayLength, contents.array != nullptr ? ScriptingArrayGetLength(contents.array) : -1) << c.field;
        EXPECT_EQ(-1, SerializationArrayViewGet(command->data, noData).count) << c.field;
    }
}
}
