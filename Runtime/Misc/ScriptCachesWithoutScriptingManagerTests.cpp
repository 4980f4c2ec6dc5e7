// Script caches of a player whose global managers hold no scripting manager (a damaged
// "globalgamemanagers"): the player tests start none, so no registry of caches exists. A script
// host still acquires the cache of its class, here the cache of no class, and it must go with
// its last holder.
#include <gtest/gtest.h>
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"

TEST(ScriptCachesWithoutScriptingManager, AnAcquiredCacheIsHeldByItsHoldersOnlyAndGoesWithTheLast)
{
    ASSERT_EQ(nullptr, GetMonoManagerPtr());
    MonoScriptCache* cache = AcquireScriptCache(nullptr, nullptr, 0);
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(kScriptKindNoClass, cache->scriptKind);
    EXPECT_EQ(1, cache->refCount.load()) << "the caller's reference alone";

    // A second holder, as a host's script reference retains the cache it was given.
    cache->Retain();
    EXPECT_EQ(2, cache->refCount.load());
    cache->Release();
    EXPECT_EQ(1, cache->refCount.load());
    // The last release frees the cache; the leak check of the sanitizer run sees it otherwise.
    cache->Release();
}
