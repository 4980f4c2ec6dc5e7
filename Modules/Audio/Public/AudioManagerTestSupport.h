#pragma once
// An audio manager in the manager table with its sound system started on the kit's manual clock,
// for tests of the parts that run on it; torn down with no kit object left behind.
#include <gtest/gtest.h>
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/ManagerTable.h"

class ManualClockAudioTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = static_cast<AudioManager*>(Object::Produce(nullptr, &AudioManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        ASSERT_NE(nullptr, m_Manager);
        m_Manager->SetAutomaticOutputType(FMOD_OUTPUTTYPE_MANUALCLOCK);
        SetManagerPtrInTable(kAudioManagerSlot, m_Manager);
        m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
        ASSERT_NE(nullptr, m_Manager->GetSoundSystem());
    }
    void TearDown() override
    {
        SetManagerPtrInTable(kAudioManagerSlot, nullptr);
        DestroySingleObject(m_Manager);
        EXPECT_EQ(0, VuzadAudioKitLiveObjectCount());
    }

    AudioManager* m_Manager = nullptr;
};
