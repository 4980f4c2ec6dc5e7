// The video clip asset: its defaults, its stored form and a round trip of every field.
#include <gtest/gtest.h>
#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/VideoModule.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The video tests run on the object model's test environment, which registers the classes: the
// library binds in the static initialisation pass before it.
StaticInitCleanupRegistration s_VideoTestLibrary([](void*) { RegisterVideoLibrary(); }, nullptr, 0);

// Neighbouring fields get different values, 640 by 360 or 4 to 3, so that a swapped pair shows up.
// The languages are left out, which makes SetDescription fill in two empty ones.
VideoClip::Description TwoTrackDescription()
{
    VideoClip::Description description;
    description.width = 640;
    description.height = 360;
    description.pixelAspectNumerator = 4;
    description.pixelAspectDenominator = 3;
    description.frameRate = 30.0;
    description.frameCount = 150;
    description.format = kVideoMediaKindWebM;
    description.audioChannelCounts = {1, 2};
    description.audioSampleRates = {48000, 44100};
    return description;
}
}

TEST(VideoClip, ANewClipIsAnUnknownKindOfSquarePixelsInSRGBWithoutSplitAlphaOrAudio)
{
    VideoClip* clip = serialize_test::Create<VideoClip>();
    // The class must be found under its numeric ID and be the very same type object, not just one
    // of the same name.
    EXPECT_EQ(&VideoClip::GetClassTypeStatic(), FindClassTypeByClassID(329));
    EXPECT_STREQ("Video", VideoClip::GetClassTypeStatic().module);
    EXPECT_EQ(kVideoMediaKindDetect, clip->GetFormat());
    // Transfer stores the format as a plain integer, so the number itself is pinned: renumbering
    // the enum would change the meaning of clips already written.
    EXPECT_EQ(7, int(clip->GetFormat()));
    EXPECT_EQ(1u, clip->GetPixelAspectRatioNumerator());
    EXPECT_EQ(1u, clip->GetPixelAspectRatioDenominator());
    EXPECT_TRUE(clip->IsSRGB());
    EXPECT_FALSE(clip->HasSplitAlpha());
    EXPECT_EQ(0.0, clip->GetFrameRate());
    EXPECT_EQ(0u, clip->GetAudioTrackCount());
    // Asking for track 0 of a clip without audio is allowed and answers 0.
    EXPECT_EQ(0u, clip->GetAudioChannelCount(0));
    EXPECT_TRUE(clip->GetExternalResource().m_Source.empty());
    // Taken while the clip is still alive and compared relatively, since other clips may exist in
    // the process. Destroying this one must lower the count by exactly one before the call
    // returns.
    const int32_t live = VideoClip::GetLiveClipCount();
    DestroySingleObject(clip);
    EXPECT_EQ(live - 1, VideoClip::GetLiveClipCount());
}

TEST(VideoClip, TheStoredFormNamesEveryFieldInOrderWithTheHiddenFlagOnAllButTheResourceAndSplitAlpha)
{
    VideoClip* clip = serialize_test::Create<VideoClip>();
    TypeTree tree;
    serialize_test::Generate(tree, *clip);
    using serialize_test::Find;
    // The names are compared letter by letter, so their spelling is part of the stored form: the
    // width is stored as "Width" although its member is m_Width. A renamed, retyped or moved field
    // in Transfer needs the same change here.
    const struct
    {
        const char* name;
        const char* type;
        bool hidden;
    } fields[] = {
        {"m_OriginalPath", "string", true},
        {"m_ProxyWidth", "unsigned int", true},
        {"m_ProxyHeight", "unsigned int", true},
        {"Width", "unsigned int", true},
        {"Height", "unsigned int", true},
        {"m_PixelAspecRatioNum", "unsigned int", true},
        {"m_PixelAspecRatioDen", "unsigned int", true},
        {"m_FrameRate", "double", true},
        {"m_FrameCount", "UInt64", true},
        {"m_Format", "int", true},
        {"m_AudioChannelCount", "vector", true},
        {"m_AudioSampleRate", "vector", true},
        {"m_AudioLanguage", "vector", true},
        {"m_ExternalResources", "StreamedResource", false},
        {"m_HasSplitAlpha", "bool", false},
        {"m_sRGB", "bool", true},
    };
    // The base class transfers its fields first, so the order check starts from the name and also
    // proves that the clip's own fields come after it.
    TypeTreeIterator previous = Find(tree, {"m_Name"});
    for (const auto& field : fields)
    {
        TypeTreeIterator node = Find(tree, {field.name});
        // Stops the test here, because the lines below read through the node.
        ASSERT_FALSE(node.IsNull()) << field.name;
        EXPECT_STREQ(field.type, node.Type()) << field.name;
        // Only the hidden bit is compared; other bits in the meta flag do not matter.
        EXPECT_EQ(field.hidden, (node.GetNode().m_MetaFlag & VideoClip::kHideInEditorFlag) != 0) << field.name;
        // Each field has to come after the one before it, not directly after it: a vector's child
        // nodes lie in between.
        EXPECT_LT(previous.GetNodeIndex(), node.GetNodeIndex()) << field.name;
        previous = node;
    }
    // A list's element type sits two levels down, below its "Array" node, so the "vector" in the
    // table says nothing about what it holds.
    EXPECT_STREQ("UInt16", Find(tree, {"m_AudioChannelCount", "Array", "data"}).Type());
    EXPECT_STREQ("string", Find(tree, {"m_AudioLanguage", "Array", "data"}).Type());
    EXPECT_STREQ("UInt64", Find(tree, {"m_ExternalResources", "m_Offset"}).Type());
    DestroySingleObject(clip);
}

// Writes a filled clip, reads it into a fresh one and writes that again. The byte comparison
// covers what was stored, and the getters check that the values landed in the right fields.
TEST(VideoClip, ABinaryRoundTripKeepsEveryValueAndWritesTheSameBytesAgain)
{
    VideoClip* written = serialize_test::Create<VideoClip>();
    written->SetName("1");
    written->SetOriginalPath("Videos/1.webm");
    written->SetDescription(TwoTrackDescription());
    written->SetExternalResource({"resources.resource", 4096, 123457});
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    serialize_test::WriteObject(*written, sink);
    // Starts from the defaults, so a value such as 640 can only have come from the bytes.
    VideoClip* read = serialize_test::Create<VideoClip>();
    serialize_test::ReadObject(*read, sink);
    BlockMemoryCacheWriter again(kMemTempAlloc);
    serialize_test::WriteObject(*read, again);
    // Equal bytes alone would miss a field that Transfer leaves out, because it would be absent
    // from both passes. The expectations below catch that for the fields they read.
    EXPECT_EQ(serialize_test::Bytes(sink), serialize_test::Bytes(again));
    EXPECT_STREQ("1", read->GetName());
    EXPECT_EQ("Videos/1.webm", read->GetOriginalPath());
    EXPECT_EQ(640u, read->GetWidth());
    // The proxy size was never set on its own: SetDescription copies the full size into it, hence
    // 360.
    EXPECT_EQ(360u, read->GetProxyHeight());
    EXPECT_EQ(4u, read->GetPixelAspectRatioNumerator());
    EXPECT_EQ(3u, read->GetPixelAspectRatioDenominator());
    EXPECT_EQ(30.0, read->GetFrameRate());
    EXPECT_EQ(150u, read->GetFrameCount());
    EXPECT_EQ(kVideoMediaKindWebM, read->GetFormat());
    ASSERT_EQ(2u, read->GetAudioTrackCount());
    EXPECT_EQ(2u, read->GetAudioChannelCount(1));
    EXPECT_EQ(44100u, read->GetAudioSampleRate(1));
    // Index 2 is one past the last of the two tracks and must answer 0 after reading as well.
    EXPECT_EQ(0u, read->GetAudioSampleRate(2));
    // The extra parentheses keep the macro from splitting the braced value at its commas.
    EXPECT_EQ((StreamedResource{"resources.resource", 4096, 123457}), read->GetExternalResource());
    EXPECT_TRUE(read->IsSRGB());
    DestroySingleObject(written);
    DestroySingleObject(read);
}
