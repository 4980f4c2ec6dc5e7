#pragma once
// A manual-clock audio test with a file reader and a temporary folder: clips over files the test
// writes, renders of the mix, and the log lines a test looks for.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManagerTestSupport.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTestSupport.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

class SoundFileTest : public ManualClockAudioTest
{
protected:
    void SetUp() override
    {
        vfs_test::EnsureVirtualFileSystem();
        if (GetAsyncReadManager() == nullptr)
        {
            CreateAsyncReadManager();
            m_MadeReadManager = true;
            WaitUntilTheReadThreadServes();
        }
        ManualClockAudioTest::SetUp();
        m_Folder = std::filesystem::temp_directory_path() / ("vz-sound-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        VuzadAudioKitRecordChannelCalls(nullptr, nullptr);
        VuzadAudioKitDeferPlays(0);
        for (AudioClip* clip : m_Clips)
            DestroySingleObject(clip);
        ManualClockAudioTest::TearDown();
        if (m_MadeReadManager)
            DestroyAsyncReadManager();
        std::filesystem::remove_all(m_Folder);
    }
    // One byte read through the new read thread: its start-up allocations are then behind it, so
    // that a test that watches every allocation has no other thread allocating.
    static void WaitUntilTheReadThreadServes()
    {
        char byte = 0;
        AsyncReadCommand command;
        command.path = "/proc/self/exe";
        command.buffer = &byte;
        command.size = 1;
        RequestAsyncRead(command);
        while (command.status.load() == AsyncReadCommand::kPending)
            usleep(1000);
    }
    std::string Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = (m_Folder / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    AudioClip* Clip()
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(nullptr, &AudioClip::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        m_Clips.push_back(clip);
        return clip;
    }
    std::vector<float> Render(unsigned int blocks)
    {
        std::vector<float> out(size_t(blocks) * audiotest::kBlock * 2);
        EXPECT_EQ(FMOD_OK, VuzadAudioKitRenderBlocks(m_Manager->GetSoundSystem(), blocks, out.data()));
        return out;
    }
    static bool Logged(const ScopedLogCapture& log, const std::string& text)
    {
        for (const CapturedLogEntry& entry : log.GetEntries())
            if (entry.message.find(text) != std::string::npos)
                return true;
        return false;
    }

    bool m_MadeReadManager = false;
    std::filesystem::path m_Folder;
    std::vector<AudioClip*> m_Clips;
};
