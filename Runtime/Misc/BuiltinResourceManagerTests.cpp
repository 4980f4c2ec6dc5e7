#include "Runtime/Misc/BuiltinResourceManager.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <utility>
#include "Runtime/Misc/ResourceTestSupport.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
StaticInitCleanupRegistration s_StandIns([](void*) { RegisterBuiltinResourceStandIns(); }, nullptr, 1);

const char kMissingMessage[] = "The resource %s could not be loaded from the resource file!";

std::string MissingMessage(const char* name)
{
    char text[256];
    std::snprintf(text, sizeof(text), kMissingMessage, name);
    return text;
}

class BuiltinResourceManagerTest : public persistent_manager_test::PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        // The built-in file holds the font's three objects, two textures and, under the splash
        // texture's identifier, an object of another class.
        ASSERT_TRUE(WriteFieldlessObjects(PathOf("vuzad default resources"),
                                          {{10100, 21}, {10102, 128}, {10103, 28}, {10001, 28}, {10411, 28}, {10403, 21}}));
        Manager().SetPathRemap("library/vuzad default resources", PathOf("vuzad default resources"));
    }
    void TearDown() override
    {
        m_Resources.DestroyAllResources();
        PersistentManagerTest::TearDown();
    }

    InstanceID FileID(int64_t localIdentifier)
    {
        return Manager().GetInstanceIDFromPathAndFileID(BuiltinResourceManager::kResourcePath, localIdentifier);
    }

    static const ClassType* Class(const char* name) { return GetTypeManager().FindByName(name); }

    BuiltinResourceManager m_Resources;
};
}

TEST(BuiltinResourceLess, OrdersByNameThenClassWithoutClassFirst)
{
    const ClassType* material = GetTypeManager().FindByName("Material");
    const ClassType* texture2D = GetTypeManager().FindByName("Texture2D");
    ASSERT_NE(nullptr, material);
    ASSERT_NE(nullptr, texture2D);
    const auto record = [](const char* name, const ClassType* type, InstanceID id = 0) {
        return BuiltinResource{name, type, id, id, static_cast<uint32_t>(std::strlen(name))};
    };
    struct Case
    {
        BuiltinResource a;
        BuiltinResource b;
        bool less;
    };
    const Case cases[] = {
        {record("Arial.ttf", texture2D), record("Soft.psd", material), true},
        {record("Soft.psd", material), record("Arial.ttf", texture2D), false},
        // Byte-wise: upper-case letters before lower-case ones, bytes above 127 last, a prefix first.
        {record("Zeta", texture2D), record("alpha", texture2D), true},
        {record("\xC3\xA9", texture2D), record("z", texture2D), false},
        {record("Arial", texture2D), record("Arial.ttf", texture2D), true},
        {record("Arial.ttf", texture2D), record("Arial", texture2D), false},
        {record("Arial.ttf", material), record("Arial.ttf", texture2D), true},
        {record("Arial.ttf", texture2D), record("Arial.ttf", material), false},
        {record("Arial.ttf", nullptr), record("Arial.ttf", material), true},
        {record("Arial.ttf", material), record("Arial.ttf", nullptr), false},
        {record("Arial.ttf", nullptr), record("Arial.ttf", nullptr), false},
        // The identifiers take no part.
        {record("Arial.ttf", material, 1), record("Arial.ttf", material, 9), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a.name) + " < " + c.b.name);
        EXPECT_EQ(c.less, BuiltinResourceLess()(c.a, c.b));
    }
}

TEST_F(BuiltinResourceManagerTest, InitialisationRegistersEveryResourceSortedWithoutLoadingIt)
{
    EXPECT_FALSE(m_Resources.IsInitialized());
    m_Resources.InitializeResources();
    EXPECT_TRUE(m_Resources.IsInitialized());
    EXPECT_EQ("Library/vuzad default resources", m_Resources.GetResourcePath());
    EXPECT_EQ(67u, m_Resources.GetResourceCount());
    struct Case
    {
        const char* name;
        const char* className;
        int64_t localIdentifier;
    };
    const Case cases[] = {
        {"Arial.ttf", "Material", 10100},
        {"Arial.ttf", "Font", 10102},
        {"Arial.ttf", "Texture2D", 10103},
        {"Soft.psd", "Texture2D", 10001},
        {"GameSkin/box.png", "Texture2D", 11001},
        {"GameSkin/slidert humb hover.png", "Texture2D", 11012},
        {"GameSkin/textfield hover.png", "Texture2D", 11026},
        {"TextStyleSheet", "MonoScript", 19004},
        {"Internal-ErrorShader.shader", "Shader", 17},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ClassType* type = Class(c.className);
        if (type == nullptr)
            type = GetTypeManager().GetOrCreateUnregisteredType(FindClassRegistration(c.className)->classID);
        const InstanceID id = m_Resources.GetResourceInstanceID(type, c.name);
        EXPECT_NE(kInstanceIDNone, id);
        EXPECT_EQ(FileID(c.localIdentifier), id);
        EXPECT_EQ(nullptr, FindRegisteredObject(id));
    }
}

TEST_F(BuiltinResourceManagerTest, ANameAnswersTheObjectOfTheRequestedClassOnly)
{
    m_Resources.InitializeResources();
    ScopedLogCapture log;
    struct Case
    {
        const char* className;
        int64_t localIdentifier;
    };
    const Case cases[] = {{"Font", 10102}, {"Texture2D", 10103}, {"Material", 10100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        Object* object = m_Resources.GetResource(Class(c.className), "Arial.ttf");
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(FileID(c.localIdentifier), object->GetInstanceID());
        EXPECT_EQ(Class(c.className), object->GetClassType());
        // Loaded once: the same object again.
        EXPECT_EQ(object, m_Resources.GetResource(Class(c.className), "Arial.ttf"));
    }
    EXPECT_TRUE(log.GetEntries().empty());
}

TEST_F(BuiltinResourceManagerTest, WhatCannotBeAnsweredReportsTheResourceAndGivesNull)
{
    m_Resources.InitializeResources();
    struct Case
    {
        const char* className;
        const char* name;
    };
    const Case cases[] = {
        // A base class of the registered class finds nothing.
        {"Texture", "Soft.psd"},
        // Not registered, though it passes the filter before initialisation.
        {"Material", "Default-Material.mat"},
        {"Texture2D", "soft.psd"},
        {"Font", "Unknown.ttf"},
        // The file's object under the identifier is of another class.
        {"Texture2D", "VuzadSplash-cube.png"},
        // Registered, but its file does not hold it.
        {"Texture2D", "EscToExit_back.png"},
        // No class at all.
        {nullptr, "Arial.ttf"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedLogCapture log;
        EXPECT_EQ(nullptr, m_Resources.GetResource(c.className != nullptr ? Class(c.className) : nullptr, c.name));
        bool reported = false;
        for (const CapturedLogEntry& entry : log.GetEntries())
        {
            if (entry.message != MissingMessage(c.name))
                continue;
            reported = true;
            EXPECT_EQ("Runtime/Misc/ResourceManager", entry.file);
            EXPECT_EQ(kModeError, entry.mode);
        }
        EXPECT_TRUE(reported);
    }
}

TEST_F(BuiltinResourceManagerTest, BeforeInitialisationOnlyTwoNamesAreLookedUp)
{
    ScopedLogCapture log;
    EXPECT_EQ(nullptr, m_Resources.GetResource(Class("Texture2D"), "WarningSign.psd"));
    EXPECT_TRUE(log.GetEntries().empty());
    EXPECT_EQ(nullptr, m_Resources.GetResource(Class("Texture2D"), "Soft.psd"));
    EXPECT_EQ(nullptr, m_Resources.GetResource(Class("Material"), "Default-Material.mat"));
    ASSERT_EQ(2u, log.GetEntries().size());
    EXPECT_EQ(MissingMessage("Soft.psd"), log.GetEntries()[0].message);
    EXPECT_EQ(MissingMessage("Default-Material.mat"), log.GetEntries()[1].message);
    EXPECT_EQ(kInstanceIDNone, m_Resources.GetResourceInstanceID(Class("Texture2D"), "Soft.psd"));
}

TEST_F(BuiltinResourceManagerTest, AnUnloadedResourceLoadsAgainUnderItsInstanceID)
{
    m_Resources.InitializeResources();
    const ClassType* texture2D = Class("Texture2D");
    const InstanceID id = m_Resources.GetResourceInstanceID(texture2D, "WarningSign.psd");
    ASSERT_NE(kInstanceIDNone, id);
    // Never loaded: nothing to do.
    m_Resources.UnloadResource(texture2D, "WarningSign.psd");
    m_Resources.UnloadResource(texture2D, "Not registered");
    EXPECT_EQ(nullptr, FindRegisteredObject(id));

    ASSERT_NE(nullptr, m_Resources.GetResource(texture2D, "WarningSign.psd"));
    EXPECT_EQ(id, m_Resources.GetResourceInstanceID(texture2D, "WarningSign.psd"));
    m_Resources.UnloadResource(texture2D, "WarningSign.psd");
    EXPECT_EQ(nullptr, FindRegisteredObject(id));
    EXPECT_EQ(id, m_Resources.GetResourceInstanceID(texture2D, "WarningSign.psd"));

    ScopedLogCapture log;
    Object* again = m_Resources.GetResource(texture2D, "WarningSign.psd");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(id, again->GetInstanceID());
    EXPECT_TRUE(log.GetEntries().empty());
}

TEST_F(BuiltinResourceManagerTest, DestroyingAllResourcesEmptiesTheListAndForgetsTheObjects)
{
    m_Resources.InitializeResources();
    const ClassType* font = Class("Font");
    Object* loaded = m_Resources.GetResource(font, "Arial.ttf");
    ASSERT_NE(nullptr, loaded);
    const InstanceID id = loaded->GetInstanceID();

    m_Resources.DestroyAllResources();
    EXPECT_EQ(0u, m_Resources.GetResourceCount());
    EXPECT_TRUE(m_Resources.IsInitialized());
    EXPECT_EQ(nullptr, FindRegisteredObject(id));
    EXPECT_EQ(kInstanceIDNone, m_Resources.GetResourceInstanceID(font, "Arial.ttf"));
    ScopedLogCapture log;
    EXPECT_EQ(nullptr, m_Resources.GetResource(font, "Arial.ttf"));
    EXPECT_EQ(nullptr, m_Resources.GetResource(Class("Texture2D"), "WarningSign.psd"));
    ASSERT_EQ(2u, log.GetEntries().size());
    EXPECT_EQ(MissingMessage("WarningSign.psd"), log.GetEntries()[1].message);
}

TEST(BuiltinResourceManagerSingleton, ExistsFromStartUpUninitialised)
{
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    EXPECT_EQ(&manager, &GetBuiltinResourceManager());
    EXPECT_FALSE(manager.IsInitialized());
    EXPECT_EQ(0u, manager.GetResourceCount());
}
