/*
 * Checks the type registry from two sides: small private registries whose numbering is known in
 * full, and the process's registry reached through GetTypeManager. A private registry owns its
 * records and table, takes its classes by registration and is then numbered, so that indices,
 * lookups and class tests can be compared with fixed values. The placeholder and callback tests
 * skip the numbering, which neither needs. The death tests provoke fatal errors in a child process
 * and match its stderr text.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace
{
// A registry of its own over a small tree: Object <- {Zeta, Alpha <- {Gamma, Beta}}, a stripped
// class Hidden <- Object and the non-object type "int".
struct PrivateRegistry
{
    // The registry hands out pointers to these records, so they must keep their addresses while it
    // is in use. Members are destroyed in reverse order, so the manager goes before the table it
    // empties and before the records.
    ClassType object, alpha, beta, gamma, zeta, hidden, intType;
    RuntimeTypeArray table;
    TypeManager manager{table, kMemTest};

    // The base is stored as an address only, so a class can name one that is not registered yet.
    // Fields not set here keep the ClassType defaults.
    static ClassTypeRegistration Make(ClassType* target, const ClassType* base, const char* name, ClassID id, bool isAbstract = false)
    {
        ClassTypeRegistration registration;
        registration.fields.base = base;
        registration.fields.className = name;
        registration.fields.module = "Tests";
        registration.fields.classID = id;
        registration.fields.size = 16;
        registration.fields.isAbstract = isAbstract;
        registration.target = target;
        return registration;
    }

    // Registers the classes in the given order of their names, then numbers them.
    void RegisterInOrder(const std::vector<std::string>& order)
    {
        // The class IDs run against the name order (Gamma is 3, Beta is 7), so numbering siblings
        // by ID would give other indices than numbering them by name. A name outside this chain
        // registers nothing and reports nothing.
        for (const std::string& name : order)
        {
            if (name == "Object")
                manager.RegisterClassType(Make(&object, nullptr, "Object", 0, true));
            else if (name == "Alpha")
                manager.RegisterClassType(Make(&alpha, &object, "Alpha", 5, true));
            else if (name == "Beta")
                manager.RegisterClassType(Make(&beta, &alpha, "Beta", 7));
            else if (name == "Gamma")
                manager.RegisterClassType(Make(&gamma, &alpha, "Gamma", 3));
            else if (name == "Zeta")
                manager.RegisterClassType(Make(&zeta, &object, "Zeta", 9));
            else if (name == "Hidden")
            {
                ClassTypeRegistration registration = Make(&hidden, &object, "Hidden", 11);
                registration.fields.isStripped = true;
                manager.RegisterClassType(registration);
            }
            else if (name == "int")
                manager.RegisterNonObjectType(100000, &intType, "int", "");
        }
        manager.InitializeAllTypes();
    }
};

// The expected index and range length. The length counts the class itself, so a leaf has 1.
struct Numbering
{
    uint32_t index;
    uint32_t count;
};
}

TEST(TypeManager, NumbersClassesInPreOrderByNameWhateverTheRegistrationOrder)
{
    // The second and third orders register derived classes before their bases, so registration has
    // to accept a base whose record is not filled yet.
    const std::vector<std::vector<std::string>> orders = {
        {"Object", "Alpha", "Beta", "Gamma", "Zeta", "Hidden", "int"},
        {"int", "Zeta", "Gamma", "Hidden", "Beta", "Alpha", "Object"},
        {"Beta", "int", "Object", "Zeta", "Hidden", "Gamma", "Alpha"},
    };
    for (const std::vector<std::string>& order : orders)
    {
        PrivateRegistry registry;
        registry.RegisterInOrder(order);
        // Beta sorts before Gamma under Alpha, and Alpha's whole subtree comes before its sibling
        // Zeta. The type int has no base, so it gets a range of its own behind Object's 0 to 4.
        const std::pair<const ClassType*, Numbering> expected[] = {
            {&registry.object, {0, 5}},
            {&registry.alpha, {1, 3}},
            {&registry.beta, {2, 1}},
            {&registry.gamma, {3, 1}},
            {&registry.zeta, {4, 1}},
            {&registry.intType, {5, 1}},
        };
        for (const auto& entry : expected)
        {
            EXPECT_EQ(entry.second.index, entry.first->runtimeTypeIndex) << entry.first->className;
            EXPECT_EQ(entry.second.count, entry.first->descendantCount) << entry.first->className;
            EXPECT_EQ(entry.first, registry.table.types[entry.second.index]);
        }
        // Seven types are registered but six are numbered: Hidden is stripped, so it is absent
        // from the table and from the names but is still found by its ID.
        EXPECT_EQ(6, registry.table.count);
        EXPECT_FALSE(registry.hidden.HasRuntimeTypeIndex());
        EXPECT_EQ(nullptr, registry.manager.FindByName("Hidden"));
        EXPECT_EQ(&registry.hidden, registry.manager.FindByClassID(11));
    }
}

TEST(TypeManager, ClassTestIsTheRangeOfTheBase)
{
    PrivateRegistry registry;
    registry.RegisterInOrder({"Object", "Alpha", "Beta", "Gamma", "Zeta", "Hidden", "int"});
    // With Alpha at index 1 and a count of 3, Beta gives 2 - 1 = 1, which is below 3 and passes.
    // Zeta gives 4 - 1 = 3 and fails. Alpha against Beta gives 1 - 2, which wraps to 0xFFFFFFFF
    // and fails too, so no separate lower-bound test is needed.
    EXPECT_TRUE(registry.beta.IsDerivedFrom(registry.alpha));
    EXPECT_TRUE(registry.beta.IsDerivedFrom(registry.object));
    EXPECT_TRUE(registry.alpha.IsDerivedFrom(registry.alpha));
    EXPECT_FALSE(registry.alpha.IsDerivedFrom(registry.beta));
    EXPECT_FALSE(registry.zeta.IsDerivedFrom(registry.alpha));
    EXPECT_FALSE(registry.intType.IsDerivedFrom(registry.object));
    // Neither a stripped class nor a placeholder ever passes a class test.
    EXPECT_FALSE(registry.hidden.IsDerivedFrom(registry.object));
    // An unassigned index is 0x80000000, so its distance from Object's 0 is far above the count of
    // 5. With the placeholder as base, Beta's 2 - 0x80000000 wraps to 0x80000002 and fails as
    // well.
    const ClassType* placeholder = registry.manager.GetOrCreateUnregisteredType(424242);
    EXPECT_FALSE(placeholder->IsDerivedFrom(registry.object));
    EXPECT_FALSE(registry.beta.IsDerivedFrom(*placeholder));
}

TEST(TypeManager, FindByNameIgnoringCaseWalksTheNames)
{
    TypeManager& types = GetTypeManager();
    EXPECT_EQ(&TagManager::GetClassTypeStatic(), types.FindByName("TagManager"));
    // Folding case has to be asked for with the second argument. The extra letter in the last name
    // shows that a matching beginning is not enough.
    EXPECT_EQ(nullptr, types.FindByName("tagmanager"));
    EXPECT_EQ(&TagManager::GetClassTypeStatic(), types.FindByName("tagmanager", true));
    EXPECT_EQ(&TagManager::GetClassTypeStatic(), types.FindByName("TAGMANAGER", true));
    EXPECT_EQ(nullptr, types.FindByName("tagmanagers", true));
}

TEST(TypeManager, FindAllDerivedClassesCanSkipAbstractClasses)
{
    dynamic_array<const ClassType*> all(kMemTempAlloc);
    GetTypeManager().FindAllDerivedClasses(TestShape::GetClassTypeStatic(), all, false);
    // The assertion ends the test on a wrong size, before the elements are read. The base belongs
    // to its own range and comes first.
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ(&TestShape::GetClassTypeStatic(), all[0]);
    EXPECT_EQ(&TestCircle::GetClassTypeStatic(), all[1]);
    EXPECT_EQ(&TestSquare::GetClassTypeStatic(), all[2]);

    dynamic_array<const ClassType*> concrete(kMemTempAlloc);
    GetTypeManager().FindAllDerivedClasses(TestShape::GetClassTypeStatic(), concrete, true);
    ASSERT_EQ(2u, concrete.size());
    EXPECT_EQ(&TestCircle::GetClassTypeStatic(), concrete[0]);
    EXPECT_EQ(&TestSquare::GetClassTypeStatic(), concrete[1]);
}

TEST(TypeManager, ObjectCoversEveryObjectClassAndTheParameterTypesFollow)
{
    const ClassType& object = Object::GetClassTypeStatic();
    EXPECT_EQ(0u, object.runtimeTypeIndex);
    EXPECT_STREQ("Core", object.module);
    EXPECT_TRUE(object.isAbstract);
    // Every registered class except the twelve message parameter types is an object class.
    EXPECT_EQ(GetTypeManager().GetRegisteredCount() - 12, object.descendantCount);

    const ClassType* intType = GetTypeManager().FindByName("int");
    ASSERT_NE(nullptr, intType);
    EXPECT_EQ(100000, intType->classID);
    EXPECT_STREQ("undefined", intType->module);
    EXPECT_EQ(0, intType->size);
    EXPECT_EQ(1u, intType->descendantCount);
    // Object's range starts at 0, so its count is also the first index past the object classes.
    EXPECT_GE(intType->runtimeTypeIndex, object.descendantCount);
    EXPECT_EQ(100003, GetTypeManager().FindByName("MonoObject")->classID);
    // Equal counts mean that the process's registry holds no stripped class, since one would be
    // registered without a table slot.
    EXPECT_EQ(GetTypeManager().GetRuntimeTypes().count, static_cast<int32_t>(GetTypeManager().GetRegisteredCount()));
}

TEST(TypeManager, RegisteredClassIDsOfTheObjectModel)
{
    // Class IDs are stored in serialized files, so after renumbering a class, existing files would
    // name the wrong one or none.
    const std::pair<const char*, ClassID> expected[] = {
        {"Object", 0},
        {"LevelGameManager", 3},
        {"GlobalGameManager", 6},
        {"GameManager", 9},
        {"EditorExtension", 18},
        {"TagManager", 78},
        {"NamedObject", 130},
        {"PreloadData", 150},
    };
    for (const auto& entry : expected)
    {
        const ClassType* type = FindClassTypeByClassID(entry.second);
        ASSERT_NE(nullptr, type) << entry.first;
        EXPECT_STREQ(entry.first, type->className);
    }
    EXPECT_EQ(nullptr, FindClassTypeByClassID(123456789));
    EXPECT_TRUE(TagManager::GetClassTypeStatic().IsDerivedFrom(GlobalGameManager::GetClassTypeStatic()));
    EXPECT_FALSE(TagManager::GetClassTypeStatic().IsDerivedFrom(LevelGameManager::GetClassTypeStatic()));
    EXPECT_TRUE(NamedObject::GetClassTypeStatic().IsDerivedFrom(EditorExtension::GetClassTypeStatic()));
}

TEST(TypeManager, AttributeKindsMarkTheClassesCarryingThem)
{
    EXPECT_TRUE(GetNoReferenceScanAttributeKind().HasAttribute(TagManager::GetClassTypeStatic()));
    EXPECT_FALSE(GetNoReferenceScanAttributeKind().HasAttribute(GlobalGameManager::GetClassTypeStatic()));
    EXPECT_FALSE(GetManagedObjectHostAttributeKind().HasAttribute(TagManager::GetClassTypeStatic()));
}

TEST(TypeManager, PlaceholdersAreMadeOncePerClassID)
{
    PrivateRegistry registry;
    const ClassType* first = registry.manager.GetOrCreateUnregisteredType(31337);
    EXPECT_EQ(first, registry.manager.GetOrCreateUnregisteredType(31337));
    EXPECT_STREQ("[UNREGISTERED]", first->className);
    EXPECT_STREQ("undefined", first->module);
    EXPECT_EQ(31337, first->classID);
    EXPECT_EQ(-1, first->size);
    EXPECT_EQ(kRuntimeTypeIndexUnassigned, first->runtimeTypeIndex);
    // Placeholders are kept apart from registered classes, so the lookup by ID still reports this
    // one as unknown.
    EXPECT_EQ(nullptr, registry.manager.FindByClassID(31337));

    // Each thread writes just its own element and the vector is not resized while they run, so the
    // results need no lock. They are read after the joins.
    std::vector<const ClassType*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&registry, &seen, i]() { seen[i] = registry.manager.GetOrCreateUnregisteredType(777); });
    for (std::thread& thread : threads)
        thread.join();
    for (const ClassType* type : seen)
        EXPECT_EQ(seen[0], type);
}

namespace
{
// At namespace scope because the callbacks are plain function pointers: a lambda that captured a
// local journal could not be converted to one.
std::vector<int> s_CallbackJournal;
}

TEST(TypeManager, ClassCallbacksRunInClassIDOrder)
{
    PrivateRegistry registry;
    ClassType types[3];
    const ClassID ids[3] = {30, 10, 20};
    const ClassCallback initializers[3] = {
        []() { s_CallbackJournal.push_back(30); }, []() { s_CallbackJournal.push_back(10); }, []() { s_CallbackJournal.push_back(20); }};
    const ClassCallback cleanups[3] = {
        []() { s_CallbackJournal.push_back(-30); }, []() { s_CallbackJournal.push_back(-10); }, []() { s_CallbackJournal.push_back(-20); }};
    for (int i = 0; i < 3; ++i)
    {
        ClassTypeRegistration registration = PrivateRegistry::Make(&types[i], nullptr, "Callbacks", ids[i]);
        registration.initializeClass = initializers[i];
        // ID 20 gets no clean-up and no class gets a post-initialise callback, so null callbacks
        // have to be skipped. The IDs 30, 10, 20 run as 10, 20, 30, and the reverse clean-up
        // leaves -30, -10.
        registration.cleanupClass = i == 2 ? nullptr : cleanups[i];
        registry.manager.RegisterClassType(registration);
    }
    s_CallbackJournal.clear();
    registry.manager.CallInitializeClass();
    registry.manager.CallPostInitializeClass();
    registry.manager.CallCleanupClass();
    EXPECT_EQ((std::vector<int>{10, 20, 30, -30, -10}), s_CallbackJournal);
}

TEST(TypeManagerDeathTest, DuplicateClassIDIsFatal)
{
    // Beta2 is a new name with Beta's ID 7, so the ID alone causes the conflict. Console text goes
    // to stderr because gtest matches the expected message there.
    EXPECT_EXIT(
        {
            SetConsoleMessageHook(ConsoleToStderr);
            PrivateRegistry registry;
            registry.RegisterInOrder({"Object", "Alpha", "Beta"});
            ClassType duplicate;
            registry.manager.RegisterClassType(PrivateRegistry::Make(&duplicate, &registry.object, "Beta2", 7));
        },
        testing::KilledBySignal(SIGTRAP),
        "ClassID 7 \\(Beta2\\) conflicts with that of another class \\(Beta\\)\\. Please resolve the conflict\\.");
}

TEST(TypeManagerDeathTest, MoreClassesThanTheTableHoldsAreFatal)
{
    EXPECT_EXIT(
        {
            SetConsoleMessageHook(ConsoleToStderr);
            PrivateRegistry registry;
            std::vector<ClassType> types(kMaxRuntimeTypeCount + 1);
            std::vector<std::string> names(types.size());
            for (size_t i = 0; i < types.size(); ++i)
            {
                // Both vectors have their full size before the loop, so the record addresses and
                // c_str pointers handed to the registry stay valid; growing the vectors on the way
                // could move both.
                names[i] = "Class" + std::to_string(i);
                registry.manager.RegisterClassType(PrivateRegistry::Make(&types[i], i == 0 ? nullptr : &types[0], names[i].c_str(), ClassID(i)));
            }
            registry.manager.InitializeAllTypes();
        },
        testing::KilledBySignal(SIGTRAP),
        "Too many classes registered: 1025, at most 1024 are supported\\.");
}
