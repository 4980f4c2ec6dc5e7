#include "Runtime/SceneManager/RuntimeInitializeOnLoadManager.h"
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

namespace
{
class RuntimeInitializeOnLoadManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = New();
        m_Manager->m_AssemblyNames.push_back(core::string("Game.dll"));
        m_Manager->m_NamespaceNames.push_back(core::string(""));
        RuntimeInitializeOnLoadManager::ClassInfo info;
        info.m_ClassName = "Boot";
        info.m_NumOfMethods = 1;
        info.m_MethodIndex = 0;
        info.m_IsVuzadClass = true;
        m_Manager->m_ClassInfos.push_back(info);
        RuntimeInitializeOnLoadManager::ClassMethodInfo method;
        method.m_MethodName = "Start";
        method.m_OrderNumber = -3;
        m_Manager->m_ClassMethodInfos.push_back(method);
        m_Manager->m_SubsystemRegistrationMethodExecutionOrders.push_back(0);
    }
    void TearDown() override
    {
        for (RuntimeInitializeOnLoadManager* manager : m_Made)
            DestroySingleObject(manager);
    }

    RuntimeInitializeOnLoadManager* New()
    {
        m_Made.push_back(static_cast<RuntimeInitializeOnLoadManager*>(
            Object::Produce(nullptr, &RuntimeInitializeOnLoadManager::GetClassTypeStatic(), kInstanceIDNone, kMemTest, kCreateDefault)));
        return m_Made.back();
    }
    static void ExpectSameContent(const RuntimeInitializeOnLoadManager& a, const RuntimeInitializeOnLoadManager& b)
    {
        ASSERT_EQ(a.m_AssemblyNames.size(), b.m_AssemblyNames.size());
        EXPECT_STREQ(a.m_AssemblyNames[0].c_str(), b.m_AssemblyNames[0].c_str());
        ASSERT_EQ(1u, b.m_ClassInfos.size());
        EXPECT_STREQ("Boot", b.m_ClassInfos[0].m_ClassName.c_str());
        EXPECT_EQ(1, b.m_ClassInfos[0].m_NumOfMethods);
        EXPECT_TRUE(b.m_ClassInfos[0].m_IsVuzadClass);
        ASSERT_EQ(1u, b.m_ClassMethodInfos.size());
        EXPECT_STREQ("Start", b.m_ClassMethodInfos[0].m_MethodName.c_str());
        EXPECT_EQ(-3, b.m_ClassMethodInfos[0].m_OrderNumber);
        EXPECT_EQ(a.m_SubsystemRegistrationMethodExecutionOrders.size(), b.m_SubsystemRegistrationMethodExecutionOrders.size());
        EXPECT_TRUE(b.m_BeforeVuzadMethodExecutionOrders.empty());
    }

    RuntimeInitializeOnLoadManager* m_Manager = nullptr;
    std::vector<RuntimeInitializeOnLoadManager*> m_Made;
};

// A string as stored: its length, the characters, padding to 4.
void AppendString(std::vector<uint8_t>& bytes, const char* text)
{
    const size_t length = strlen(text);
    serialize_test::AppendInt32(bytes, int32_t(length));
    bytes.insert(bytes.end(), text, text + length);
    bytes.resize((bytes.size() + 3) & ~size_t(3), 0);
}
}

TEST_F(RuntimeInitializeOnLoadManagerTest, IsTheManagerOfSlotSixteen)
{
    EXPECT_EQ(300, RuntimeInitializeOnLoadManager::GetClassTypeStatic().classID);
    EXPECT_EQ(nullptr, GetRuntimeInitializeOnLoadManagerPtr());
    Object* previous = GetManagerPtrFromTable(kRuntimeInitializeOnLoadManagerSlot);
    SetManagerPtrInTable(kRuntimeInitializeOnLoadManagerSlot, m_Manager);
    EXPECT_EQ(m_Manager, GetRuntimeInitializeOnLoadManagerPtr());
    SetManagerPtrInTable(kRuntimeInitializeOnLoadManagerSlot, previous);
}

// Strings padded to 4, class records ending in a bool and three bytes of padding, the ten lists last.
TEST_F(RuntimeInitializeOnLoadManagerTest, BinaryLayoutPadsStringsAndTheFlagAndReadsBack)
{
    const serialize_test::StoredForm form = serialize_test::StoreObject(*m_Manager);
    std::vector<uint8_t> expected;
    serialize_test::AppendInt32(expected, 1);
    AppendString(expected, "Game.dll");
    serialize_test::AppendInt32(expected, 1);
    AppendString(expected, "");
    // One class: two indexes, its name, count and first index, the flag and three bytes.
    serialize_test::AppendInt32(expected, 1);
    serialize_test::AppendInt32(expected, 0);
    serialize_test::AppendInt32(expected, 0);
    AppendString(expected, "Boot");
    serialize_test::AppendInt32(expected, 1);
    serialize_test::AppendInt32(expected, 0);
    expected.insert(expected.end(), {1, 0, 0, 0});
    // One method: class index, name, order number.
    serialize_test::AppendInt32(expected, 1);
    serialize_test::AppendInt32(expected, 0);
    AppendString(expected, "Start");
    serialize_test::AppendInt32(expected, -3);
    // The ten lists: only the last holds an entry (method 0).
    for (int32_t list = 0; list < 9; ++list)
        serialize_test::AppendInt32(expected, 0);
    serialize_test::AppendInt32(expected, 1);
    serialize_test::AppendInt32(expected, 0);
    EXPECT_EQ(expected, form.bytes);
    const std::vector<uint8_t>& bytes = form.bytes;

    RuntimeInitializeOnLoadManager* read = New();
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    serialize_test::WriteObject(*m_Manager, sink);
    EXPECT_EQ(bytes.size(), serialize_test::ReadObject(*read, sink));
    ExpectSameContent(*m_Manager, *read);

    RuntimeInitializeOnLoadManager* tolerant = New();
    EXPECT_EQ(bytes.size(), serialize_test::ReadObjectTolerantly(form, *tolerant));
    ExpectSameContent(*m_Manager, *tolerant);
}

TEST_F(RuntimeInitializeOnLoadManagerTest, TypeTreeHasVersionOneAndTheFieldsInOrder)
{
    const serialize_test::StoredForm form = serialize_test::StoreObject(*m_Manager);
    const TypeTreeIterator root = form.tree.Root();
    EXPECT_STREQ("RuntimeInitializeOnLoadManager", root.Type());
    EXPECT_EQ(1, root.GetNode().m_Version);
    const char* const names[] = {"m_AssemblyNames",
                                 "m_NamespaceNames",
                                 "m_ClassInfos",
                                 "m_ClassMethodInfos",
                                 "m_BeforeVuzadMethodExecutionOrders",
                                 "m_AfterVuzadMethodExecutionOrders",
                                 "m_BeforeMethodExecutionOrders",
                                 "m_AfterMethodExecutionOrders",
                                 "m_AfterAssembliesLoadedVuzadMethodExecutionOrders",
                                 "m_AfterAssembliesLoadedMethodExecutionOrders",
                                 "m_BeforeSplashScreenVuzadMethodExecutionOrders",
                                 "m_BeforeSplashScreenMethodExecutionOrders",
                                 "m_SubsystemRegistrationVuzadMethodExecutionOrders",
                                 "m_SubsystemRegistrationMethodExecutionOrders"};
    TypeTreeIterator field = root.Children();
    for (const char* name : names)
    {
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(name, field.Name());
        EXPECT_STREQ("vector", field.Type());
        EXPECT_NE(0u, field.GetNode().m_MetaFlag & kMetaAlignAfter) << name;
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());
    const TypeTreeIterator classInfo = root.Children().Next().Next().Children().Children().Next();
    EXPECT_STREQ("ClassInfo", classInfo.Type());
    const TypeTreeIterator methodInfo = root.Children().Next().Next().Next().Children().Children().Next();
    EXPECT_STREQ("ClassMethodInfo", methodInfo.Type());
}
