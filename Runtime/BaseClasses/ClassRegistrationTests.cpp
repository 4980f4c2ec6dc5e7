/*
 * Checks the class table twice: as plain data, and against the type records that registration made
 * from it. The second test depends on the environment having run RegisterAllClasses, and it adapts
 * to the libraries linked in by passing over rows without a registered class. The last test adds
 * faulty bindings after registration has run, so its stub functions do not take part in that run;
 * it looks at the console text alone.
 */
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Testing/TestConsoleCapture.h"

TEST(ClassTable, CarriesModulesIDsAndNamespacesInRegistrationOrder)
{
    size_t count = 0;
    const ClassRegistration* classes = GetClassRegistrations(count);
    // An assertion rather than an expectation, because the lines below index the first and the
    // last row.
    ASSERT_EQ(85u, count);
    std::map<std::string, int> perModule;
    std::map<std::string, const ClassRegistration*> byName;
    for (size_t i = 0; i < count; ++i)
    {
        ++perModule[classes[i].moduleName];
        // emplace reports false for a name already present. A duplicate would be hidden from
        // FindClassRegistration, which returns the first match.
        EXPECT_TRUE(byName.emplace(classes[i].className, &classes[i]).second) << classes[i].className;
    }
    // The counts add up to the table size: 55 + 7 + 7 + 5 + 3 + 2 + 2 + 2 + 1 + 1 = 85. Comparing
    // whole maps also catches a misspelt module name, which would appear as an extra key.
    const std::map<std::string, int> expected{{"Core", 55},
                                              {"Audio", 7},
                                              {"Animation", 7},
                                              {"Physics", 5},
                                              {"UI", 3},
                                              {"Physics2D", 2},
                                              {"ParticleSystem", 2},
                                              {"Video", 2},
                                              {"TextRendering", 1},
                                              {"VuzadConnect", 1}};
    EXPECT_EQ(expected, perModule);
    EXPECT_STREQ("Camera", classes[0].className);
    EXPECT_STREQ("MeshCollider", classes[count - 1].className);
    EXPECT_EQ(1480428607, byName["LowerResBlitTexture"]->classID);
    EXPECT_EQ(687078895, byName["SpriteAtlas"]->classID);
    EXPECT_EQ(116, byName["MonoManager"]->classID);
    EXPECT_STREQ("Core", byName["MonoScript"]->moduleName);
    EXPECT_STREQ("Vuzad", byName["Component"]->nativeNamespace);
    EXPECT_STREQ("UI", byName["Canvas"]->nativeNamespace);
    EXPECT_STREQ("TextRendering", byName["Font"]->nativeNamespace);
    EXPECT_STREQ("", byName["Transform"]->nativeNamespace);
}

// The test environment has bound the libraries of this executable and run RegisterAllClasses:
// every registered class agrees with its table row, its base is a registered class of the table
// (or Object), every class the object model binds is registered, and the message parameter types
// came first.
TEST(ClassTable, RegisteredClassesAgreeWithTheirRows)
{
    size_t count = 0;
    const ClassRegistration* rows = GetClassRegistrations(count);
    size_t registered = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // A row whose class is not bound in this executable yields null or a record without a
        // runtime type index. Both are passed over instead of failing.
        const ClassType* type = FindClassTypeByClassID(rows[i].classID);
        if (type == nullptr || !type->HasRuntimeTypeIndex())
            continue;
        ++registered;
        SCOPED_TRACE(rows[i].className);
        EXPECT_STREQ(rows[i].className, type->className);
        EXPECT_STREQ(rows[i].moduleName, type->module);
        EXPECT_STREQ(rows[i].nativeNamespace, type->classNamespace);
        // Lookup by name and lookup by ID must lead to the same record, not merely to equal ones.
        EXPECT_EQ(type, GetTypeManager().FindByName(rows[i].className));
        ASSERT_NE(nullptr, type->base);
        // Object is the root and has no row in the table, so the comparison with a base row stops
        // there.
        if (std::strcmp(type->base->className, "Object") != 0)
        {
            const ClassRegistration* baseRow = FindClassRegistration(type->base->className);
            ASSERT_NE(nullptr, baseRow) << type->base->className;
            EXPECT_EQ(baseRow->classID, type->base->classID);
        }
    }
    const char* const objectModelClasses[] = {"EditorExtension",
                                              "NamedObject",
                                              "GameManager",
                                              "GlobalGameManager",
                                              "LevelGameManager",
                                              "TagManager",
                                              "PreloadData",
                                              "GameObject",
                                              "Component",
                                              "Transform",
                                              "Behaviour",
                                              "RectTransform"};
    // Guards against the loop above passing without having checked anything: at least the twelve
    // classes listed here must have been counted.
    EXPECT_GE(registered, std::size(objectModelClasses));
    for (const char* name : objectModelClasses)
    {
        const ClassType* type = GetTypeManager().FindByName(name);
        ASSERT_NE(nullptr, type) << name;
        EXPECT_TRUE(type->HasRuntimeTypeIndex()) << name;
        // The row is dereferenced without a test, so a name added to the list above must also have
        // a row in the table.
        EXPECT_EQ(FindClassRegistration(name)->classID, type->classID) << name;
    }
    EXPECT_EQ(nullptr, FindClassRegistration("NoSuchClass"));

    const char* const parameterTypes[] = {"int",
                                          "bool",
                                          "float",
                                          "void",
                                          "Polygon2D",
                                          "Vector3f",
                                          "AudioMixerLiveUpdateBool",
                                          "AudioMixerLiveUpdateFloat",
                                          "Collision",
                                          "Collision2D",
                                          "MonoObject",
                                          "RootMotionData"};
    for (const char* name : parameterTypes)
    {
        const ClassType* type = GetTypeManager().FindByName(name);
        ASSERT_NE(nullptr, type) << name;
        // The lower bound alone does not set these types apart from engine classes, since
        // LowerResBlitTexture has the ID 1480428607. The null base does: the loop over the rows
        // requires a base of every registered class.
        EXPECT_GE(type->classID, 100000) << name;
        EXPECT_EQ(nullptr, type->base) << name;
    }
}

// A binding names its class; one without a table row is reported where it is added.
TEST(ClassTable, BindingWithoutRowIsReported)
{
    // The list is static because AddClassBindings requires it to outlive start-up. Lambdas without
    // captures convert to the plain function pointer that a binding holds.
    static const ClassBinding kStray[] = {{"NoSuchClass", [](const ClassRegistration&) {}}, {"Transform2", [](const ClassRegistration&) {}}};
    // Must exist before the bindings are added, as the reports are written during that call.
    TestConsoleCapture capture;
    AddClassBindings(kStray, std::size(kStray));
    const std::string& text = capture.GetText();
    EXPECT_NE(std::string::npos, text.find("Class NoSuchClass is bound but not in the class table")) << text;
    EXPECT_NE(std::string::npos, text.find("Class Transform2 is bound but not in the class table")) << text;

    // A second binding of a bound class is reported; the first stays in effect.
    static const ClassBinding kTwice[] = {{"Transform", [](const ClassRegistration&) {}}};
    // The object model has already bound Transform in this executable, so this entry is the second
    // binding of that name.
    AddClassBindings(kTwice, std::size(kTwice));
    EXPECT_NE(std::string::npos, capture.GetText().find("Class Transform is bound twice for the class table")) << capture.GetText();
    // Adding another list must not report the earlier stray names again as duplicates.
    EXPECT_EQ(capture.GetText().find("Class NoSuchClass is bound twice"), std::string::npos);
}
