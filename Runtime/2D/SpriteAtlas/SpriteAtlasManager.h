#pragma once
// The process-wide binding of sprites to atlases by tag. Scripts register loaded atlases; a sprite
// that wakes without an atlas asks for one with a matching tag, or waits for its tags, which are
// requested from the scripts ("atlasRequested") once per frame by the step
// "EarlyUpdate/SpriteAtlasManagerUpdate". A registered atlas binds every sprite waiting for its tag
// and is announced to the scripts ("atlasRegistered"). Main thread only.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class SpriteAtlas;

class SpriteAtlasManager
{
public:
    typedef hash_map<core::string, dynamic_array<int32_t>> TagMap;

    explicit SpriteAtlasManager(MemLabelId label);

    // Nothing for an ID that is no atlas; a repeated registration keeps one ID.
    void Register(InstanceID atlas);
    // The registered atlas with the lowest instance ID among those matching the sprite's tags
    // (warning when several match); null when none does, and the sprite then waits.
    SpriteAtlas* FindAtlasForSprite(InstanceID sprite);
    // The sprite waits for each of the tags; a tag without waiting sprites is requested.
    void RecordRequest(InstanceID sprite, const dynamic_array<core::string>& tags);
    // The frame's step: drops destroyed atlases once a lookup saw one, then requests the tags.
    void Update();

    const TagMap& GetAtlasesByTag() const { return m_Atlases; }
    const TagMap& GetWaitingSprites() const { return m_WaitingSprites; }
    const dynamic_array<core::string>& GetRequestedTags() const { return m_RequestedTags; }
    bool AreRequestsPending() const { return m_RequestsPending; }
    bool IsCleanupNeeded() const { return m_CleanupNeeded; }

private:
    TagMap m_Atlases;
    TagMap m_WaitingSprites;
    dynamic_array<core::string> m_RequestedTags;
    bool m_RequestsPending = false;
    bool m_CleanupNeeded = false;
};

SpriteAtlasManager& GetSpriteAtlasManager();
// Null before start-up created it and after shutdown.
SpriteAtlasManager* GetSpriteAtlasManagerIfCreated();
// The native part of the step "EarlyUpdate/SpriteAtlasManagerUpdate".
void SpriteAtlasManagerUpdateStep();
