#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ScriptComponentServicesTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Threads/EndOfFrameCallback.h"

namespace
{
// Every script host has an instance of one class, except those the test names.
struct ScriptHooks
{
    static inline Object* s_WithoutInstance = nullptr;
    static inline uint64_t s_Instance = 0;
    static constexpr TypeTreeCacheScriptHooks kHooks = {
        [](Object& host) {
            TypeTreeCacheScriptInstance script;
            script.klass = reinterpret_cast<ScriptingClassPtr>(&s_Instance);
            script.instance = &host == s_WithoutInstance ? nullptr : &s_Instance;
            script.instanceSize = sizeof(s_Instance);
            return script;
        },
        [](ScriptingClassPtr) { return "Assembly-CSharp"; },
        [](ScriptingClassPtr) { return ""; },
        [](ScriptingClassPtr) { return "Walker"; },
    };
};

template<typename T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}
}

TEST(ObjectTypeTreeHooks, TheCacheSeesEngineClassesAndScriptHosts)
{
    ASSERT_NE(nullptr, GetTypeTreeCacheObjectHooks());
    SetTypeTreeCacheScriptHooks(&ScriptHooks::kHooks);
    TypeTreeCache::Flush();
    GameObject& gameObject = Produce<GameObject>();
    TestScriptComponent& host = Produce<TestScriptComponent>();
    TestScriptComponent& bare = Produce<TestScriptComponent>();
    ScriptHooks::s_WithoutInstance = &bare;

    TypeTree tree, direct;
    EXPECT_TRUE(TypeTreeCache::GetTypeTree(&gameObject, 0, tree));
    TypeTreeGenerator generator(direct, 0, &gameObject, GameObject::GetClassTypeStatic().size);
    gameObject.VirtualRedirectTransfer(generator);
    EXPECT_TRUE(TypeTreesEqual(direct.Root(), tree.Root()));
    EXPECT_STREQ("GameObject", tree.Root().Type());

    EXPECT_TRUE(TypeTreeCache::GetTypeTree(&host, 0, tree));
    EXPECT_FALSE(TypeTreeCache::GetTypeTree(&bare, 0, tree));
    EXPECT_STREQ("TestScriptComponent", tree.Root().Type());
    EXPECT_EQ(2u, TypeTreeCache::GetCachedTreeCount());

    SetTypeTreeCacheScriptHooks(nullptr);
    ScriptHooks::s_WithoutInstance = nullptr;
    TypeTreeCache::Flush();
    EndOfFrameCallback::RunAll();
    EndOfFrameCallback::RunAll();
    DestroySingleObject(&bare);
    DestroySingleObject(&host);
    DestroySingleObject(&gameObject);
}
