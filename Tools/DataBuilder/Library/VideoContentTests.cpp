// The content's videos built into video clips: size, rate, frame count, pixel aspect and audio
// tracks (channels, rate, language) read from the WebM file, its bytes in the resource file the clip names, and the faults.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string>
#include "Modules/Video/Public/VideoClip.h"
#include "Tools/DataBuilder/Library/DataBuilderTestSupport.h"
#include "Tools/MediaWriter/ClipMaker.h"

namespace
{
// Gives a test its own temporary content folder with an empty Videos folder inside.
class BuiltVideoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The parent comes first, because mkdir creates a single level.
        mkdir((m_Dir / "Content").c_str(), 0755);
        mkdir((m_Dir / "Content/Videos").c_str(), 0755);
    }
    void TearDown() override { UnloadBuiltFiles(m_Loaded); }
    void WriteSettings(const std::string& resources) { WriteResourceSettings(m_Dir / "Content", resources); }

    vfs_test::TempDirectory m_Dir;
    // Serialized files a test has loaded, which TearDown unloads.
    std::vector<std::string> m_Loaded;
};
}

TEST_F(BuiltVideoTest, AWebMFileBecomesAClipWithTheFilesDescriptionAndItsBytesInTheResourceFile)
{
    // 2:1 wide pixels (shown 320 wide), 40 frames at 25 a second with a mono 22.05 kHz tone.
    mediawriter::ClipOptions options;
    options.width = 160;
    options.height = 90;
    // 160 x 90 stored pixels shown at 320 x 90 are each stretched 320 / 160 = 2 times in width and
    // not at all in height.
    options.displayWidth = 320;
    options.displayHeight = 90;
    options.frames = 40;
    options.frameRate = 25.0;
    options.audio = mediawriter::kClipAudioVorbis;
    options.sampleRate = 22050;
    const mediawriter::Bytes file = mediawriter::MakeClip(options);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(vfs_test::WriteWholeFile(m_Dir / "Content/Videos/Wide.webm", std::string(file.begin(), file.end())));
    WriteSettings(R"({"id": "Wide", "path": "Videos/Wide", "video": "Videos/Wide.webm"})");
    const BuilderRun run = Build(m_Dir / "Content", m_Dir / "Data");
    ASSERT_EQ(0, run.exitCode) << run.output;
    // The same content is built again into another folder; equal folders show that the output
    // depends on the content alone, not on the run or the target path.
    const BuilderRun again = Build(m_Dir / "Content", m_Dir / "Again");
    ASSERT_EQ(0, again.exitCode) << again.output;
    const std::map<std::string, std::string> built = ReadFolder(m_Dir / "Data");
    EXPECT_TRUE(built == ReadFolder(m_Dir / "Again"));
    ASSERT_EQ(1u, built.count("resources.assets.resS"));

    const std::string assets = m_Dir / "Data/resources.assets";
    // Listed before loading, so TearDown still unloads the file when an assertion below ends the
    // test early.
    m_Loaded.push_back(assets);
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(assets.c_str())));
    VideoClip* clip = Loaded<VideoClip>(assets, 1);
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("Wide", clip->GetName());
    EXPECT_EQ(kVideoMediaKindWebM, clip->GetFormat());
    EXPECT_EQ(160u, clip->GetWidth());
    EXPECT_EQ(90u, clip->GetHeight());
    EXPECT_DOUBLE_EQ(25.0, clip->GetFrameRate());
    EXPECT_EQ(40u, clip->GetFrameCount());
    // Compared as a product, so any form of the ratio passes, such as 2:1 or 320:160.
    EXPECT_EQ(2 * clip->GetPixelAspectRatioDenominator(), clip->GetPixelAspectRatioNumerator());
    ASSERT_EQ(1u, clip->GetAudioTrackCount());
    EXPECT_EQ(1u, clip->GetAudioChannelCount(0));
    EXPECT_EQ(22050u, clip->GetAudioSampleRate(0));
    // The language comes from EncodeTone, which writes "eng" for its track; ClipOptions has no
    // setting for it.
    EXPECT_EQ("eng", clip->GetAudioLanguage(0));
    const StreamedResource& resource = clip->GetExternalResource();
    EXPECT_EQ("resources.assets.resS", std::string(resource.m_Source.c_str()));
    EXPECT_EQ(0u, resource.m_Offset % 16);
    ASSERT_EQ(file.size(), resource.m_Size);
    const std::string& stored = built.at("resources.assets.resS");
    // Must hold before substr, which throws for an offset past the end and returns fewer bytes for
    // a range that runs over it.
    ASSERT_GE(stored.size(), resource.m_Offset + resource.m_Size);
    EXPECT_TRUE(std::string(file.begin(), file.end()) == stored.substr(resource.m_Offset, resource.m_Size));
}

TEST_F(BuiltVideoTest, AVideoFileThatDoesNotOpenIsAnErrorNamingTheFile)
{
    // The file exists and can be read, so it passes the reading step and fails only when the media
    // opens it.
    ASSERT_TRUE(vfs_test::WriteWholeFile(m_Dir / "Content/Videos/Noise.webm", std::string(4000, 'N')));
    // Each pair is a video path and the error text expected for it. No file exists at the second
    // and third paths, yet a fault of the name is expected, so the name has to be judged before
    // the file is read. Missing.webm is never written and stands for the read failure.
    ExpectMediaFaults(m_Dir / "Content",
                      m_Dir / "Data",
                      "video",
                      {{"Videos/Noise.webm", "Videos/Noise.webm does not open as a WebM video"},
                       {"Art/Noise.webm", "a video is a file inside the content's \"Videos\" folder"},
                       {"Videos/../Noise.webm", "no empty, \".\" or \"..\" folders"},
                       {"Videos/Missing.webm", "the video file"}});
}
