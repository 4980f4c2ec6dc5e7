/*
 * Matches sprites to registered atlases by tag and asks scripts for the tags nobody has supplied.
 * A lookup in FindAtlasForSprite either returns an atlas or passes the sprite to RecordRequest,
 * which files it under its tags. Update later sends the new tags to the scripts, and Register
 * binds the sprites filed under the atlas's tag. The maps hold instance IDs, not pointers, so each
 * use resolves the ID again and has to expect null for a destroyed object.
 */
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"

#include <algorithm>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/2D/SpriteAtlas/SpriteAtlasManager"

namespace
{
RuntimeStatic<SpriteAtlasManager> s_SpriteAtlasManager(kMemSpriteAtlas, 16, "Managers", "SpriteAtlasManager", true);

SpriteAtlas* ResolveAtlas(InstanceID id)
{
    return id != kInstanceIDNone ? PPtr<SpriteAtlas>(id).Get() : nullptr;
}

// Null while the scripting classes are not built; callers then skip the invocation.
ScriptingMethodPtr ManagedMethod(CoreScriptingSlot slot)
{
    const CoreScriptingClasses* classes = GetCoreScriptingClassesIfBuilt();
    return classes != nullptr ? classes->MethodToInvoke(slot) : nullptr;
}

// Leaves the IDs ascending and distinct, so {5, 3, 5} becomes {3, 5}. FindAtlasForSprite relies on
// this order when it takes the first element as the lowest ID.
void SortUnique(dynamic_array<int32_t>& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}
}

SpriteAtlasManager& GetSpriteAtlasManager()
{
    return *s_SpriteAtlasManager.Get();
}

SpriteAtlasManager* GetSpriteAtlasManagerIfCreated()
{
    return s_SpriteAtlasManager.GetIfCreated();
}

void SpriteAtlasManagerUpdateStep()
{
    if (SpriteAtlasManager* manager = GetSpriteAtlasManagerIfCreated())
        manager->Update();
}

SpriteAtlasManager::SpriteAtlasManager(MemLabelId label)
    : m_Atlases(label)
    , m_WaitingSprites(label)
    , m_RequestedTags(label)
{
}

void SpriteAtlasManager::Register(InstanceID atlasID)
{
    SpriteAtlas* atlas = ResolveAtlas(atlasID);
    if (atlas == nullptr)
        return;
    // The atlas is filed under the tag it has now; a later SetTag does not move it to another
    // list.
    const core::string& tag = atlas->GetTag();
    dynamic_array<int32_t>& ids = m_Atlases[tag];
    ids.push_back(atlasID);
    SortUnique(ids);

    const auto waiting = m_WaitingSprites.find(tag);
    if (waiting != m_WaitingSprites.end())
    {
        // The list is copied and its map entry erased before any sprite is bound, so the loop does
        // not depend on the map while SetAtlas runs. Sprites destroyed while waiting resolve to
        // null and are skipped.
        const dynamic_array<int32_t> sprites = waiting->second;
        m_WaitingSprites.erase(waiting);
        for (int32_t spriteID : sprites)
            if (Sprite* sprite = PPtr<Sprite>(spriteID).Get())
                sprite->SetAtlas(atlasID);
    }

    // Announced after the binding loop, so script handlers run when the waiting sprites have
    // already been given the atlas.
    if (ScriptingMethodPtr method = ManagedMethod(kCore_SpriteAtlasManager_PostRegisteredAtlas))
    {
        ScriptingInvocation invocation(method);
        // The exception is collected by Invoke and logged below with this callback's own message
        // and the atlas ID.
        invocation.m_LogException = false;
        invocation.AddObject(ScriptingWrapperFor(atlas));
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        if (exception != nullptr)
            LogScriptingException(exception, atlasID, "Sprite Atlas : Exception triggering SpriteAtlasManager.onAtlasRegistered callback.", true);
    }
}

SpriteAtlas* SpriteAtlasManager::FindAtlasForSprite(InstanceID spriteID)
{
    Sprite* sprite = PPtr<Sprite>(spriteID).Get();
    if (sprite == nullptr)
        return nullptr;
    dynamic_array<int32_t> candidates(kMemTempAlloc);
    for (const core::string& tag : sprite->m_AtlasTags)
    {
        const auto entry = m_Atlases.find(tag);
        if (entry == m_Atlases.end())
            continue;
        for (int32_t id : entry->second)
        {
            // A stale ID is only flagged here; the next Update removes it, so the lists stay
            // unchanged during the lookup.
            if (ResolveAtlas(id) != nullptr)
                candidates.push_back(id);
            else
                m_CleanupNeeded = true;
        }
    }
    // An atlas reached through two of the sprite's tags counts once and does not cause the warning
    // about several matches.
    SortUnique(candidates);
    if (candidates.empty())
    {
        RecordRequest(spriteID, sprite->m_AtlasTags);
        return nullptr;
    }
    if (candidates.size() > 1)
    {
        core::string tags(kMemTempAlloc);
        for (int32_t id : candidates)
        {
            tags.append(ResolveAtlas(id)->GetTag().c_str());
            tags.append(",");
        }
        VZ_REPORT(kModeWarning, "Sprite %s matches more than one atlases (%s). Default to first atlas.", sprite->GetName(), tags.c_str());
    }
    return ResolveAtlas(candidates[0]);
}

void SpriteAtlasManager::RecordRequest(InstanceID spriteID, const dynamic_array<core::string>& tags)
{
    // Only the first sprite to wait for a tag adds a request. If two sprites want "faces", the
    // first creates the list and raises the pending flag, and the second just joins the list. A
    // sprite without tags is not recorded at all.
    for (const core::string& tag : tags)
    {
        const auto waiting = m_WaitingSprites.find(tag);
        if (waiting != m_WaitingSprites.end())
        {
            waiting->second.push_back(spriteID);
            continue;
        }
        m_WaitingSprites[tag].push_back(spriteID);
        if (!std::binary_search(m_RequestedTags.begin(), m_RequestedTags.end(), tag))
            m_RequestedTags.push_back(tag);
        m_RequestsPending = true;
    }
}

void SpriteAtlasManager::Update()
{
    if (m_CleanupNeeded)
    {
        for (auto entry = m_Atlases.begin(); entry != m_Atlases.end();)
        {
            dynamic_array<int32_t>& ids = entry->second;
            ids.erase(std::remove_if(ids.begin(), ids.end(), [](int32_t id) { return ResolveAtlas(id) == nullptr; }), ids.end());
            // A tag whose last atlas is gone loses its entry. Erasing returns the following entry,
            // so the iterator advances by itself only when the current one is kept.
            if (ids.empty())
                entry = m_Atlases.erase(entry);
            else
                ++entry;
        }
        m_CleanupNeeded = false;
    }
    if (!m_RequestsPending)
        return;
    // Lowered before the scripts are asked, so tags left over from an unanswered round are not
    // asked for again every frame, but only once RecordRequest raises the flag for a newly awaited
    // tag.
    m_RequestsPending = false;
    std::sort(m_RequestedTags.begin(), m_RequestedTags.end());
    m_RequestedTags.erase(std::unique(m_RequestedTags.begin(), m_RequestedTags.end()), m_RequestedTags.end());
    const ScriptingMethodPtr method = ManagedMethod(kCore_SpriteAtlasManager_RequestAtlas);
    for (const core::string& tag : m_RequestedTags)
    {
        // Stays false when there is no managed method, which leads to the warning below.
        bool answered = false;
        ScriptingExceptionPtr exception = nullptr;
        if (method != nullptr)
        {
            ScriptingInvocation invocation(method);
            invocation.m_LogException = false;
            invocation.AddString(tag.c_str());
            answered = invocation.InvokeBoolean(&exception);
        }
        if (exception != nullptr)
        {
            LogScriptingException(exception, 0, "Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.", true);
            if (answered)
                m_RequestedTags.clear();
            return;
        }
        if (!answered)
        {
            VZ_REPORT(kModeWarning, "SpriteAtlasManager.atlasRequested wasn't listened to while %s requested.", tag.c_str());
            // The first unanswered tag ends the round, giving one warning instead of one per tag,
            // and the requested tags stay in the list.
            return;
        }
    }
    // An answer only ends the request; the sprites keep waiting until Register receives an atlas
    // with their tag.
    m_RequestedTags.clear();
}
