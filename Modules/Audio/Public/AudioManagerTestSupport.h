#pragma once
// An audio manager in the manager table with its sound system started on the kit's manual clock,
// for tests of the parts that run on it; torn down with no kit object left behind.
#include <gtest/gtest.h>
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include <initializer_list>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"

// A new manager whose automatic output is the manual clock, in the manager table; its sound
// system not started yet.
inline AudioManager* ProduceManualClockAudioManager()
{
    AudioManager* manager =
        static_cast<AudioManager*>(Object::Produce(nullptr, &AudioManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    if (manager == nullptr)
        return nullptr;
    manager->SetAutomaticOutputType(FMOD_OUTPUTTYPE_MANUALCLOCK);
    SetManagerPtrInTable(kAudioManagerSlot, manager);
    return manager;
}

class ManualClockAudioTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = ProduceManualClockAudioManager();
        ASSERT_NE(nullptr, m_Manager);
        m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
        ASSERT_NE(nullptr, m_Manager->GetSoundSystem());
    }
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DestroyObjectNow(object);
        SetManagerPtrInTable(kAudioManagerSlot, nullptr);
        DestroySingleObject(m_Manager);
        EXPECT_EQ(0, VuzadAudioKitLiveObjectCount());
    }

    // A game object with the named components, destroyed (newest first) before the manager.
    GameObject& Make(const char* name, std::initializer_list<const char*> components)
    {
        std::vector<const char*> names(components);
        names.push_back(nullptr);
        GameObject& object = CreateGameObjectWithComponents(name, names.data());
        m_Objects.insert(m_Objects.begin(), &object);
        return object;
    }

    AudioManager* m_Manager = nullptr;
    std::vector<GameObject*> m_Objects;
};
