// The audio mixer over the manager on the kit's manual clock: its constant's stored form and
// validation, the runtime heard in rendered output (group gains, sends, ducking, transitions,
// suspension, metering), exposed parameters and snapshots, routing of mixers and sources through
// mixer groups, and unloading.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioManagerTestSupport.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Platform/AudioKit/AudioKitTestSupport.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

// AddressSanitizer and ThreadSanitizer bring global new and delete of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kGlobalNewCounted = false;
#else
// The allocation test checks its counter with one new and delete pair: it expects 2 counted calls
// where this is true and 0 under a sanitizer.
constexpr bool kGlobalNewCounted = true;
#endif

using namespace audio::mixer;

namespace
{
// A mixer design in plain arrays, built into a constant through an allocator.
struct MixerDesign
{
    // The position in the list is the group's index. Build derives the group's name and GUID from
    // it, so index 1 becomes "Group1" with a GUID whose first word is 2.
    struct Group
    {
        // Index of the parent in the same list, -1 for the root. A valid design has exactly one
        // root and no cycles.
        int32_t parent;
        uint32_t volume; // value index
        bool mute = false;
        bool solo = false;
    };
    // The tests fill this by position, so the order of the fields matters: type, group, target,
    // wet, previous, parameters. kNoIndex marks a link the effect does not have.
    struct Effect
    {
        int32_t type;
        uint32_t group;
        // An index into the effects, not the groups: a send on group 1 that feeds the receive
        // listed second has target 1, whatever group the receive sits on.
        uint32_t target = kNoIndex;
        // A value index like the group volume, so a snapshot can change the wet level. The value
        // there is in decibels.
        uint32_t wet = kNoIndex;
        // The effect that comes before this one on the group. Its wet level scales this effect's
        // dry path.
        uint32_t previous = kNoIndex;
        // Value indices, not the values: {2, 3, 4} makes the effect's parameters 0, 1 and 2 follow
        // values 2, 3 and 4 of the current snapshot.
        std::vector<uint32_t> parameters;
    };
    // A full set of values. The value indices of groups, effects and exposed parameters are shared
    // by all snapshots, so those of one design need value lists of equal length.
    struct Snapshot
    {
        std::string name;
        std::vector<float> values;
        // Runs parallel to indices: types[i] is the transition type of value indices[i]. Only the
        // length of types is stored as the count, so both lists must be equally long.
        std::vector<uint32_t> types;
        std::vector<uint32_t> indices;
    };
    std::vector<Group> groups;
    std::vector<Effect> effects;
    std::vector<Snapshot> snapshots;
    // Runs parallel to exposedIndices: exposed[i] drives value exposedIndices[i]. The stored count
    // is taken from the names.
    std::vector<std::string> exposed;
    std::vector<uint32_t> exposedIndices;
    uint32_t sideChainBuffers = 0;
    // Copied byte for byte. Unlike the group and snapshot names it gets no terminator added, so a
    // design that sets it has to include its own.
    std::string pluginNames;

    // Copies the values into memory of the allocator and points the constant at them. An empty
    // vector leaves the pointer as it was, and the matching count has to be set by the caller.
    template<typename T>
    static void Fill(RuntimeBaseAllocator& allocator, OffsetPtr<T>& pointer, const std::vector<T>& values)
    {
        if (values.empty())
            return;
        T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * values.size(), alignof(T)));
        std::copy(values.begin(), values.end(), elements);
        pointer.Set(elements);
    }
    // Joins the names with their terminators into one buffer: "Group0" and "Group1" take 7 bytes
    // apiece, so the second name starts at offset 7.
    static std::vector<char> Names(const std::vector<std::string>& names)
    {
        std::vector<char> buffer;
        for (const std::string& name : names)
            buffer.insert(buffer.end(), name.c_str(), name.c_str() + name.size() + 1);
        return buffer;
    }

    // Turns the design into a constant whose arrays all come from the given allocator. It needs at
    // least one snapshot with at least one value, since the pitch index is taken from the first
    // snapshot. It checks nothing else, so a design with bad indices is built as it stands.
    AudioMixerConstant* Build(RuntimeBaseAllocator& allocator) const
    {
        AudioMixerConstant* c = NewAudioMixerConstant(allocator);
        c->groupCount = uint32_t(groups.size());
        std::vector<GroupConstant> records(groups.size());
        std::vector<GUID> guids(groups.size());
        std::vector<std::string> groupNames;
        for (size_t g = 0; g < groups.size(); ++g)
        {
            records[g].parentConstantIndex = groups[g].parent;
            records[g].volumeIndex = groups[g].volume;
            records[g].pitchIndex = uint32_t(snapshots[0].values.size() - 1); // the last value: the pitch of every group
            records[g].mute = groups[g].mute;
            records[g].solo = groups[g].solo;
            // GUIDs count from 1, so the master group's is not all zero. Group and ChannelGroupOf
            // repeat this index + 1 rule to find a group and must change together with it.
            guids[g].data[0] = uint32_t(g + 1);
            groupNames.push_back("Group" + std::to_string(g));
        }
        Fill(allocator, c->groups, records);
        Fill(allocator, c->groupGUIDs, guids);
        c->effectCount = uint32_t(effects.size());
        if (!effects.empty())
        {
            // Effects point to parameter arrays of their own, so they are constructed in their
            // final place and filled there, not copied from a vector as the groups are.
            EffectConstant* e = static_cast<EffectConstant*>(allocator.Allocate(sizeof(EffectConstant) * effects.size(), alignof(EffectConstant)));
            for (size_t i = 0; i < effects.size(); ++i)
            {
                new (&e[i]) EffectConstant();
                e[i].type = effects[i].type;
                e[i].groupConstantIndex = effects[i].group;
                e[i].sendTargetEffectIndex = effects[i].target;
                e[i].wetMixLevelIndex = effects[i].wet;
                e[i].prevEffectIndex = effects[i].previous;
                e[i].parameterCount = uint32_t(effects[i].parameters.size());
                Fill(allocator, e[i].parameterIndices, effects[i].parameters);
            }
            c->effects.Set(e);
            Fill(allocator, c->effectGUIDs, std::vector<GUID>(effects.size()));
        }
        c->numSideChainBuffers = sideChainBuffers;
        c->snapshotCount = uint32_t(snapshots.size());
        // Allocated even for an empty list, unlike the effects, because a design must have a
        // snapshot anyway.
        SnapshotConstant* s =
            static_cast<SnapshotConstant*>(allocator.Allocate(sizeof(SnapshotConstant) * snapshots.size(), alignof(SnapshotConstant)));
        std::vector<std::string> snapshotNames;
        for (size_t i = 0; i < snapshots.size(); ++i)
        {
            new (&s[i]) SnapshotConstant();
            // The hash goes into the record, while the readable name goes into the snapshot name
            // buffer below.
            s[i].nameHash = MixerNameHash(snapshots[i].name.c_str());
            s[i].valueCount = uint32_t(snapshots[i].values.size());
            Fill(allocator, s[i].values, snapshots[i].values);
            s[i].transitionCount = uint32_t(snapshots[i].types.size());
            Fill(allocator, s[i].transitionTypes, snapshots[i].types);
            Fill(allocator, s[i].transitionIndices, snapshots[i].indices);
            snapshotNames.push_back(snapshots[i].name);
        }
        c->snapshots.Set(s);
        Fill(allocator, c->snapshotGUIDs, std::vector<GUID>(snapshots.size()));
        const std::vector<char> groupBuffer = Names(groupNames);
        c->groupNameSize = uint32_t(groupBuffer.size());
        Fill(allocator, c->groupNameBuffer, groupBuffer);
        const std::vector<char> snapshotBuffer = Names(snapshotNames);
        c->snapshotNameSize = uint32_t(snapshotBuffer.size());
        Fill(allocator, c->snapshotNameBuffer, snapshotBuffer);
        const std::vector<char> pluginBuffer(pluginNames.begin(), pluginNames.end());
        c->pluginEffectNameSize = uint32_t(pluginBuffer.size());
        Fill(allocator, c->pluginEffectNameBuffer, pluginBuffer);
        c->exposedCount = uint32_t(exposed.size());
        // Only the hashes of exposed names are stored. Two equal names therefore give two equal
        // entries, which the parameter test uses to show that the first one wins.
        std::vector<uint32_t> hashes;
        for (const std::string& name : exposed)
            hashes.push_back(MixerNameHash(name.c_str()));
        Fill(allocator, c->exposedParameterNames, hashes);
        Fill(allocator, c->exposedParameterIndices, exposedIndices);
        return c;
    }
};

// The master group and a child, both at the volumes of values 0 and 1 (value 2: the pitch).
MixerDesign TwoGroups(float masterDecibels, float childDecibels)
{
    MixerDesign design;
    // Group 0 is the root on value 0, group 1 its child on value 1. Tests that add values or
    // snapshots must keep the pitch at the end of the list.
    design.groups = {{-1, 0}, {0, 1}};
    design.snapshots = {{"Snapshot", {masterDecibels, childDecibels, 1.0f}, {}, {}}};
    return design;
}

// True when some captured message contains the text, so callers may pass part of a message.
bool Logged(const ScopedLogCapture& log, const std::string& text)
{
    for (const CapturedLogEntry& entry : log.GetEntries())
        if (entry.message.find(text) != std::string::npos)
            return true;
    return false;
}

// Owns the objects and sounds the tests create. Mixer builds a mixer without its runtime, which
// comes on first use, so a test can still alter the constant or add sinks in between. PlayInto
// then starts a tone in a group, and HeardRms renders on the manual clock and measures what comes
// out.
class AudioMixerTest : public ManualClockAudioTest
{
protected:
    void TearDown() override
    {
        // Stops the recording first: the recorder's user pointer may be a vector local to the test
        // body, which is gone by now.
        VuzadAudioKitRecordMixCalls(nullptr, nullptr);
        // Destroys in reverse order of creation, so the snapshots and groups made for a mixer go
        // before the mixer they name.
        for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
            DestroySingleObject(*it);
        m_Assets.clear();
        // The sounds were created by the manager's sound system, so they are released before the
        // base class tears down.
        for (FMOD::Sound* sound : m_Sounds)
            sound->release();
        ManualClockAudioTest::TearDown();
    }
    template<typename T>
    T* Asset(const char* name)
    {
        // The fixture keeps the object and destroys it in TearDown, so a test must not destroy it
        // itself.
        T* object = serialize_test::Create<T>();
        object->SetName(name);
        m_Assets.push_back(object);
        return object;
    }
    // A mixer of the design with its snapshot and group objects, linked into the manager.
    AudioMixer* Mixer(const MixerDesign& design, const char* name = "Mixer")
    {
        AudioMixer* mixer = Asset<AudioMixer>(name);
        // Built through the mixer's own allocator, because SetConstant takes ownership of a
        // constant made there.
        mixer->SetConstant(design.Build(mixer->GetAllocator()));
        for (const MixerDesign::Snapshot& snapshot : design.snapshots)
        {
            AudioMixerSnapshot* object = Asset<AudioMixerSnapshot>(snapshot.name.c_str());
            object->m_AudioMixer = mixer;
            // The snapshot objects are listed in the order of the design, the same order as the
            // records in the constant.
            mixer->m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(object));
        }
        mixer->m_StartSnapshot = mixer->m_Snapshots[0];
        mixer->AwakeFromLoad(kAwakeFromLoadDefault);
        return mixer;
    }
    AudioMixerGroup* Group(AudioMixer* mixer, uint32_t index)
    {
        AudioMixerGroup* group = Asset<AudioMixerGroup>("Group");
        group->m_AudioMixer = mixer;
        // The same index + 1 as in Build. An index beyond the design gives a GUID that no group of
        // the constant has.
        group->m_GroupID.data[0] = index + 1;
        return group;
    }
    // Asks the mixer by GUID as other callers do, so for a silenced group the answer is the mute
    // group and not the group's own channel group. The first such call also builds the runtime.
    FMOD::ChannelGroup* ChannelGroupOf(AudioMixer* mixer, uint32_t index)
    {
        GUID guid;
        guid.data[0] = index + 1;
        return mixer->GetGroupChannelGroup(guid);
    }
    FMOD::System* System() { return m_Manager->GetSoundSystem(); }
    // A looping 440 Hz tone of amplitude 0.5 playing into the channel group (null: the master).
    FMOD::Channel* Tone(FMOD::ChannelGroup* group)
    {
        const std::vector<uint8_t> bytes =
            audiotest::WaveBytes(audiotest::Tone(440.0, audiotest::kRate, audiotest::kRate), 1, audiotest::kRate, true);
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        // A sound opened from memory has no file to take its size from, so FMOD needs the length
        // here. FMOD_OPENMEMORY makes FMOD keep its own copy, which lets the local bytes end with
        // this function.
        info.length = unsigned(bytes.size());
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(FMOD_OK,
                  System()->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_2D | FMOD_LOOP_NORMAL | FMOD_OPENMEMORY, &info, &sound));
        m_Sounds.push_back(sound);
        FMOD::Channel* channel = nullptr;
        // Started paused, moved to its group and only then released, so no sample is heard through
        // the master group on the way.
        EXPECT_EQ(FMOD_OK, System()->playSound(FMOD_CHANNEL_FREE, sound, true, &channel));
        if (group != nullptr)
            channel->setChannelGroup(group);
        channel->setPaused(false);
        return channel;
    }
    // The tone into a group of the mixer, which the next update finds playing.
    FMOD::Channel* PlayInto(AudioMixer* mixer, uint32_t group)
    {
        // If the mixer gave no channel group, the tone would stay in the master group and still be
        // heard, so the mixer has to be able to build its runtime.
        FMOD::Channel* channel = Tone(ChannelGroupOf(mixer, group));
        // A time step of zero lets the mixer notice the playing channel without advancing a
        // running transition.
        mixer->Update(0.0f);
        return channel;
    }
    std::vector<float> Render(unsigned int blocks)
    {
        // Interleaved stereo: two floats for each frame of a block.
        std::vector<float> out(size_t(blocks) * audiotest::kBlock * 2);
        EXPECT_EQ(FMOD_OK, VuzadAudioKitRenderBlocks(System(), blocks, out.data()));
        return out;
    }
    // The RMS of the mix's left channel over blocks after one block of settling.
    double HeardRms(unsigned int blocks = 4)
    {
        // Gain changes ramp over a block, so the first block after a change is rendered and thrown
        // away. A call therefore moves the clock on by blocks + 1.
        Render(1);
        const std::vector<float> out = Render(blocks);
        // Half the floats are left samples; the stride of 2 skips the right ones.
        return audiotest::Rms(out.data(), out.size() / 2, 2);
    }

    std::vector<Object*> m_Assets;
    std::vector<FMOD::Sound*> m_Sounds;
};

// ---- The constant -----------------------------------------------------------------------------

std::vector<uint8_t> WriteConstant(AudioMixerConstant& constant)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer write(kNoTransferInstructionFlags);
    write.GetCachedWriter().Open(&sink);
    write.Transfer(constant, "m_MixerConstant");
    write.GetCachedWriter().Close();
    return serialize_test::Bytes(sink);
}

// Pins the stored layout by byte offset. The names are chosen for their length with terminator: 4
// and 8 bytes need no padding, while the 5 bytes of "Bass" need 3 to reach 8.
TEST(AudioMixerConstant, NameBuffersAreAlignedToFourAndEmptyArraysWriteZeroCounts)
{
    struct Case
    {
        const char* name; // with its terminator: the buffer's bytes
        size_t padding;
    };
    const Case cases[] = {{"Vox", 0}, {"Drums12", 0}, {"Bass", 3}};
    audio::memory::HeapAllocator allocator(kMemAudio);
    for (const Case& row : cases)
    {
        // Lives on the stack with only the group names set. The buffer is handed back to the
        // allocator by hand at the end of the loop.
        AudioMixerConstant constant;
        const size_t size = std::strlen(row.name) + 1;
        constant.groupNameSize = uint32_t(size);
        char* buffer = static_cast<char*>(allocator.Allocate(size, 1));
        std::memcpy(buffer, row.name, size);
        constant.groupNameBuffer.Set(buffer);
        const std::vector<uint8_t> bytes = WriteConstant(constant);
        // Seven empty arrays and the side-chain count before the name buffer: all zero.
        for (size_t i = 0; i < 28; ++i)
            ASSERT_EQ(0, bytes[i]) << i;
        // The count is a 4-byte number stored low byte first, so its lowest byte is enough for
        // these short names. The characters follow at offset 32.
        EXPECT_EQ(size, size_t(bytes[28]));
        EXPECT_EQ(0, std::memcmp(bytes.data() + 32, row.name, size));
        // The outer modulo turns a remainder of 0 into no padding: size 4 gives (4 - 0) % 4 = 0,
        // size 5 gives (4 - 1) % 4 = 3.
        const size_t padding = (4 - size % 4) % 4;
        EXPECT_EQ(row.padding, padding) << row.name;
        for (size_t i = 0; i < padding; ++i)
            EXPECT_EQ(0, bytes[32 + size + i]);
        // Then the two other name buffers and the two exposed lists, all empty.
        EXPECT_EQ(32 + size + padding + 16, bytes.size()) << row.name;
        allocator.Deallocate(buffer);
    }
}

// Writes a mixer, reads it into another and writes that one again. Equal bytes show that nothing
// stored is lost; the checks after that look at single fields and at what the read leaves null or
// at its default.
TEST_F(AudioMixerTest, ConstantRoundTripKeepsEveryArrayAndReadsNullEffectsAndDefaultTransitionType)
{
    MixerDesign design = TwoGroups(-3.0f, -6.0f);
    design.snapshots[0].types = {4};
    design.snapshots[0].indices = {1};
    design.snapshots.push_back({"Loud", {0.0f, 0.0f, 1.0f}, {}, {}});
    design.exposed = {"Master", "Child"};
    design.exposedIndices = {0, 1};
    AudioMixer* written = Mixer(design);
    // Set to a value other than the default, so the 0 expected after the read can only mean that
    // the field is not part of the stored form.
    written->GetConstant()->snapshots[0].defaultTransitionType = 7; // not stored
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    serialize_test::WriteObject(*written, sink);
    AudioMixer* read = Asset<AudioMixer>("Read");
    serialize_test::ReadObject(*read, sink);
    BlockMemoryCacheWriter again(kMemTempAlloc);
    serialize_test::WriteObject(*read, again);
    EXPECT_EQ(serialize_test::Bytes(sink), serialize_test::Bytes(again));
    const AudioMixerConstant& c = *read->GetConstant();
    EXPECT_EQ(2u, c.groupCount);
    EXPECT_EQ(0u, c.effectCount);
    EXPECT_TRUE(c.effects.IsNull());
    EXPECT_TRUE(c.effectGUIDs.IsNull());
    ASSERT_EQ(2u, c.snapshotCount);
    EXPECT_EQ(0, c.snapshots[0].defaultTransitionType);
    EXPECT_EQ(4u, c.snapshots[0].transitionTypes[0]);
    EXPECT_EQ(-6.0f, c.snapshots[0].values[1]);
    EXPECT_EQ(MixerNameHash("Loud"), c.snapshots[1].nameHash);
    EXPECT_EQ(MixerNameHash("Child"), c.exposedParameterNames[1]);
    EXPECT_EQ(0, c.groups[1].parentConstantIndex);
    // Offset 7 skips "Group0" and its terminator.
    EXPECT_STREQ("Group1", c.groupNameBuffer.Get() + 7);
    EXPECT_EQ(2u, c.groupGUIDs[1].data[0]);
}

// Takes a valid constant, breaks it in one respect per row and expects the validator to refuse it.
// The first row also goes through a write and a read to show what a mixer does after such a
// constant was refused.
TEST_F(AudioMixerTest, CorruptConstantsAreRefusedAndTheMixerPlaysNowhere)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, which lambdas without captures convert to. It also lets the
        // loop recognise the first row by comparing pointers.
        void (*corrupt)(AudioMixerConstant&);
    };
    // The design below has three groups, one effect and three values, so 3 is the first invalid
    // group or value index and 1 the first invalid effect index.
    const Case cases[] = {
        {"parent out of range", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 9; }},
        {"second root", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = -1; }},
        {"parent cycle",
         [](AudioMixerConstant& c) {
             // Both parents are in range and group 0 is still the only root, so the error shows
             // only when the parents are followed: 1 to 2 and back to 1.
             c.groups[1].parentConstantIndex = 2;
             c.groups[2].parentConstantIndex = 1;
         }},
        {"volume index", [](AudioMixerConstant& c) { c.groups[2].volumeIndex = 3; }},
        {"effect group", [](AudioMixerConstant& c) { c.effects[0].groupConstantIndex = 3; }},
        {"send target", [](AudioMixerConstant& c) { c.effects[0].sendTargetEffectIndex = 1; }},
        {"effect parameter", [](AudioMixerConstant& c) { c.effects[0].parameterIndices[0] = 4; }},
        {"exposed index", [](AudioMixerConstant& c) { c.exposedParameterIndices[0] = 3; }},
        {"transition index", [](AudioMixerConstant& c) { c.snapshots[0].transitionIndices[0] = 3; }},
        {"short snapshot", [](AudioMixerConstant& c) { c.snapshots[0].valueCount = 2; }},
        {"side chains", [](AudioMixerConstant& c) { c.numSideChainBuffers = 2; }},
        // As a read of two counts leaves it: the records made are those of the first count.
        {"counts disagree",
         [](AudioMixerConstant& c) {
             c.countsDisagree = true;
             c.effectRecords = c.effectCount;
             c.snapshotRecords = c.snapshotCount;
         }},
    };
    for (const Case& row : cases)
    {
        MixerDesign design;
        // A chain: group 1 under the master, group 2 under group 1. The cycle row needs the third
        // group.
        design.groups = {{-1, 0}, {0, 1}, {1, 2}};
        design.effects = {{1, 2, kNoIndex, kNoIndex, kNoIndex, {0}}};
        design.snapshots = {{"Snapshot", {0.0f, 0.0f, 1.0f}, {0}, {1}}};
        design.exposed = {"Gain"};
        design.exposedIndices = {0};
        AudioMixer* mixer = Mixer(design);
        // Proves the design valid beforehand, so the refusal below is due to the row's change
        // alone.
        ASSERT_TRUE(IsValidAudioMixerConstant(*mixer->GetConstant()));
        row.corrupt(*mixer->GetConstant());
        EXPECT_FALSE(IsValidAudioMixerConstant(*mixer->GetConstant())) << row.what;
        if (row.corrupt == cases[0].corrupt)
        {
            // Stored and read back, the corrupt constant is refused with the error.
            BlockMemoryCacheWriter sink(kMemTempAlloc);
            serialize_test::WriteObject(*mixer, sink);
            AudioMixer* read = Asset<AudioMixer>("Corrupt");
            ScopedLogCapture log;
            serialize_test::ReadObject(*read, sink);
            // The message says "Mixer" although the object was created as "Corrupt": the base
            // class is transferred before the constant, so the stored name is already in place
            // when the error is logged.
            EXPECT_TRUE(Logged(log, "Unable to generate valid runtime data for serialization of AudioMixer: Mixer."));
            EXPECT_FALSE(read->EnsureInitialized());
            // This is the GUID of group 0, which the stored constant had. The mixer still answers
            // null, since it has no runtime to look in.
            EXPECT_EQ(nullptr, read->GetGroupChannelGroup(GUID{{1, 0, 0, 0}}));
            EXPECT_TRUE(Logged(log, "Mixer is not initialized"));
        }
        // Drops the altered constant at once, so that nothing later in the test or in the
        // tear-down works on it.
        mixer->SetConstant(nullptr);
    }
}

// ---- Heard ------------------------------------------------------------------------------------

TEST_F(AudioMixerTest, GroupVolumesAreHeardExactZeroAtMinus80AndUnchangedNearGainOne)
{
    // The reference: the same tone straight into the master group, without a mixer. A sine of
    // amplitude 0.5 has an RMS of about 0.354, well above the 0.1 asked for.
    Tone(nullptr);
    const double direct = HeardRms();
    ASSERT_GT(direct, 0.1);
    struct Case
    {
        float childDecibels;
        double expectedRatio; // RMS against the tone played straight to the master group
        double tolerance;
    };
    // -80 dB must give silence, not merely a small signal. 0.00434 dB is a gain of about 1.0005,
    // near enough to one for the fader to copy its input. -6.0206 dB is a gain of 0.5.
    const Case cases[] = {{-80.0f, 0.0f, 0.0}, {0.00434f, 1.0f, 0.0}, {-6.0206f, 0.5f, 1e-3}};
    for (const Case& row : cases)
    {
        AudioMixer* mixer = Mixer(TwoGroups(0.0f, row.childDecibels));
        FMOD::ChannelGroup* master = nullptr;
        System()->getMasterChannelGroup(&master);
        // Stops the tone of the reference or of the previous row, which would otherwise be mixed
        // into this one.
        master->stop();
        PlayInto(mixer, 1);
        // One block and then four, just as HeardRms does for the reference. The fresh tone is then
        // measured over the same stretch of its samples, which the bit-for-bit comparison below
        // depends on.
        Render(1);
        const std::vector<float> out = Render(4);
        const double rms = audiotest::Rms(out.data(), out.size() / 2, 2);
        if (row.expectedRatio == 0.0)
        {
            for (float sample : out)
                ASSERT_EQ(0.0f, sample) << row.childDecibels;
        }
        else if (row.tolerance == 0.0)
            EXPECT_EQ(direct, rms) << row.childDecibels; // passed unchanged, bit for bit
        else
            EXPECT_NEAR(row.expectedRatio, rms / direct, row.tolerance) << row.childDecibels;
        master->stop();
        mixer->UnloadRuntime();
    }
    // -79.9 dB: a small gain, not zero.
    EXPECT_GT(DecibelsToGain(-79.9f), 0.0f);
    // 10 to the power of -79.9 / 20 is about 1.01e-4, so the cut to zero happens between -79.9 and
    // -80 dB and not before.
    EXPECT_LT(DecibelsToGain(-79.9f), 2e-4f);
    EXPECT_EQ(0.0f, DecibelsToGain(-80.0f));
    AudioMixer* quiet = Mixer(TwoGroups(0.0f, -79.9f));
    PlayInto(quiet, 1);
    const std::vector<float> out = Render(3);
    // Skips the first of the three blocks, over which the gain is still settling, and measures the
    // left channel of most of the other two.
    const double rms = audiotest::Rms(out.data() + 2 * audiotest::kBlock, audiotest::kBlock * 2 - 2, 2);
    EXPECT_GT(rms, 0.0);
    EXPECT_LT(rms, direct * 2e-4);
}

TEST(AudioMixerFader, ATargetNearGainOneCopiesAndKeepsTheCurrentGain)
{
    FaderState state = {};
    state.flags = kFaderApplyGain;
    state.currentGain = 0.25f;
    // Close enough to one to count as no change, though it is far from the current gain of 0.25.
    state.targetGain = 1.0005f;
    const float in[4] = {0.5f, -0.5f, 0.25f, 1.0f};
    float out[4] = {};
    ProcessFader(state, in, out, 2, 2);
    EXPECT_EQ(0, std::memcmp(in, out, sizeof(in)));
    // The near-one case leaves the state alone. The next ramp therefore starts from 0.25, not from
    // the gain just heard.
    EXPECT_EQ(0.25f, state.currentGain);
    // A real change ramps from the current gain over the block.
    state.targetGain = 0.75f;
    ProcessFader(state, in, out, 2, 2);
    // The ramp covers two frames, so its step is (0.75 - 0.25) / 2 = 0.25. Frame 0 is still at
    // 0.25 and frame 1, whose left sample is out[2], at 0.5.
    EXPECT_FLOAT_EQ(0.5f * 0.25f, out[0]);
    EXPECT_FLOAT_EQ(0.25f * 0.5f, out[2]);
    // The state holds the exact target after the block, so the following block starts without a
    // leftover step.
    EXPECT_EQ(0.75f, state.currentGain);
}

// Separates two measurements of one pass: the peaks look at channels 0 to 7 only, while the level
// takes in the sound of all ten.
TEST(AudioMixerFader, AtMostEightChannelsAreMeteredAndAllCountForTheLevel)
{
    FaderState state = {};
    state.flags = kFaderMeter | kFaderLevel;
    SetUpMeter(state, 48000);
    constexpr int kChannels = 10;
    std::vector<float> in(64 * kChannels, 0.0f);
    for (int f = 0; f < 64; ++f)
        in[size_t(f) * kChannels + 9] = 1.0f; // only channel 9 sounds
    std::vector<float> out(in.size());
    ProcessFader(state, in.data(), out.data(), 64, kChannels);
    EXPECT_EQ(0.0f, state.peak);
    EXPECT_GT(state.level, 0.0f);
    // Channel 5 is among the first eight, so the same pass now does report a peak.
    in[5] = 1.0f; // channel 5 of frame 0
    ProcessFader(state, in.data(), out.data(), 64, kChannels);
    EXPECT_EQ(1.0f, state.peakHold);
}

TEST_F(AudioMixerTest, ASendAtWetLevelZeroIsBypassedAndAReceiveHearsTheSend)
{
    // Group 1 sends into the receive of group 2; group 2 plays nothing of its own.
    MixerDesign design;
    // All three groups share value 0 at 0 dB, which leaves value 1 free to be the send's wet level
    // alone.
    design.groups = {{-1, 0}, {0, 0}, {0, 0}};
    // Effect 0 is the send on group 1, aimed at effect 1, the receive on group 2. The snapshots
    // differ only in the send's level: -80 dB, which is a gain of zero, and 0 dB.
    design.effects = {{kEffectSend, 1, 1, 1, kNoIndex, {}}, {kEffectReceive, 2, kNoIndex, kNoIndex, kNoIndex, {}}};
    design.snapshots = {{"Snapshot", {0.0f, -80.0f, 1.0f}, {}, {}}, {"Sending", {0.0f, 0.0f, 1.0f}, {}, {}}};
    design.sideChainBuffers = 1;
    AudioMixer* mixer = Mixer(design);
    ASSERT_TRUE(mixer->EnsureInitialized());
    bool bypass = false;
    mixer->GetRuntime()->effects[0].dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    // With the send bypassed only the direct path through group 1 is heard, which gives the level
    // to compare with.
    PlayInto(mixer, 1);
    const double alone = HeardRms();
    // A duration of 0 takes effect in the next update, so the bypass flag can be read right after
    // it.
    audio::mixer::TransitionToSnapshot(*mixer->GetRuntime(), 1, 0.0f);
    mixer->Update(0.0f);
    mixer->GetRuntime()->effects[0].dsp->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    // The sent copy arrives through the receive: twice the amplitude.
    EXPECT_NEAR(2.0, HeardRms() / alone, 1e-3);
}

// Runs the duck directly on constant signals. With an input fixed at 0.5 the output is 0.5 times
// the gain, so differences between frames show the gain's steps.
TEST(AudioMixerDuck, ALoudSideChainLowersTheGainInEightFrameSteps)
{
    DuckState state = {};
    // In the order of the duck's parameters, beginning with threshold, ratio and attack. The side
    // chain at 0.5 is about -6 dB, far above the threshold of -40 dB.
    const float defaults[kDuckParameterCount] = {-40.0f, 4.0f, 0.0f, 0.3f, 0.0f, 0.0f, 1.0f};
    std::memcpy(state.parameters, defaults, sizeof(defaults));
    constexpr unsigned int kFrames = 64;
    std::vector<float> in(kFrames * 2, 0.5f);
    std::vector<float> sideChain(kFrames * 2, 0.5f);
    std::vector<float> out(kFrames * 2);
    state.gain = 1.0f; // unducked so far
    ProcessDuck(state, sideChain.data(), 48000, in.data(), out.data(), kFrames, 2);
    // Every 8 frames a new step; within a run of 8 frames the gain moves by that step each frame,
    // and the first run goes all the way from 1 to the ducked gain.
    for (unsigned int run = 0; run < kFrames / 8; ++run)
    {
        const float step = out[(run * 8 + 1) * 2] - out[(run * 8) * 2];
        // Starts at the third frame of the run, because the first two were used to measure the
        // step.
        for (unsigned int f = run * 8 + 2; f < run * 8 + 8; ++f)
            EXPECT_NEAR(step, out[f * 2] - out[(f - 1) * 2], 1e-6f) << f;
    }
    // The last frame of the first run, where the gain has arrived at its ducked value. The last
    // frame of the whole block must still be there.
    const float ducked = out[7 * 2];
    EXPECT_LT(out[0], 0.5f);
    EXPECT_GT(out[0], ducked);
    EXPECT_NEAR(ducked, out.back(), 1e-6f);
    // The input is 0.5, so this asks for a gain below a tenth, and the next line for one that is
    // not zero.
    EXPECT_LT(ducked, 0.5f * 0.1f);
    EXPECT_GT(ducked, 0.0f);
}

TEST_F(AudioMixerTest, ADuckingGroupLowersTheDuckedGroup)
{
    // Group 1 sends into the duck on group 2; both play the tone.
    MixerDesign design;
    design.groups = {{-1, 0}, {0, 0}, {0, 0}};
    // The send's target 1 is the duck's place in the effect list. The duck's parameters 0 to 2
    // follow values 2 to 4, which both snapshots hold equal, so only the send level differs
    // between them.
    design.effects = {{kEffectSend, 1, 1, 1, kNoIndex, {}}, {kEffectDuckVolume, 2, kNoIndex, kNoIndex, kNoIndex, {2, 3, 4}}};
    // Values: volume 0 dB, the send's level, threshold, ratio, attack; the pitch last.
    design.snapshots = {{"Snapshot", {0.0f, -80.0f, -40.0f, 10.0f, 0.0f, 1.0f}, {}, {}}, {"Duck", {0.0f, 0.0f, -40.0f, 10.0f, 0.0f, 1.0f}, {}, {}}};
    design.sideChainBuffers = 1;
    AudioMixer* mixer = Mixer(design);
    ASSERT_TRUE(mixer->EnsureInitialized());
    // Group 2 plays alone while the send is still at -80 dB, so this is the level of its tone
    // before ducking.
    PlayInto(mixer, 2);
    const double ducked = HeardRms();
    // Adds a second tone through group 1, started later and so at another phase. The send is still
    // silent.
    PlayInto(mixer, 1);
    const double both = HeardRms();
    audio::mixer::TransitionToSnapshot(*mixer->GetRuntime(), 1, 0.0f);
    mixer->Update(0.0f);
    // Rendered only to let the gain of the duck settle; the result is not used.
    HeardRms(8);
    const double duckedBoth = HeardRms();
    // Two tones of other phases: more than either alone; ducked, little more than one.
    EXPECT_GT(both, 1.5 * ducked);
    EXPECT_LT(duckedBoth, both * 0.75);
}

// Each row starts a transition of the child's volume from 0 to -20 dB, makes one or two updates
// and compares the value reached, which shows the curve of the type.
TEST_F(AudioMixerTest, SnapshotTransitionsFollowTheirTypes)
{
    struct Case
    {
        uint32_t type;
        float duration;
        float delta;
        float expected; // the child volume after the update, from 0 toward -20
        // Then asked again for the same snapshot with this duration, and updated by againDelta.
        float againDuration = 0.0f;
        float againDelta = 0.0f;
    };
    // Type 0 is linear: 0.5 of 2 seconds is a quarter of the way, -5. Type 4 jumps to the target
    // as soon as some time has passed, and type 5 holds the start value until the whole duration
    // is over. Type 2 is a quarter of the way after half the time, as the square of the progress
    // gives. Type 9 leaves the value at 0.
    const Case cases[] = {
        {0, 0.0f, 0.0f, -20.0f}, // duration 0: done in the first update
        {0, 2.0f, 0.5f, -5.0f},
        // Only the duration changes: from 0, progress 0.25 + 1 / 4 (a restart from -5 would give -8.75).
        {0, 2.0f, 0.5f, -10.0f, 4.0f, 1.0f},
        {4, 2.0f, 1e-8f, -20.0f},
        {4, 2.0f, 0.0f, 0.0f},
        {5, 2.0f, 1.9f, 0.0f},
        {5, 2.0f, 2.0f, -20.0f},
        {2, 2.0f, 1.0f, -5.0f},
        {9, 2.0f, 1.0f, 0.0f},
    };
    for (const Case& row : cases)
    {
        MixerDesign design = TwoGroups(0.0f, 0.0f);
        // The type is bound to value 1, the child's volume. The master's volume and the pitch are
        // equal in both snapshots, so their transitions change nothing.
        design.snapshots.push_back({"Quiet", {0.0f, -20.0f, 1.0f}, {row.type}, {1}});
        design.exposed = {"Child"};
        design.exposedIndices = {1};
        AudioMixer* mixer = Mixer(design);
        ASSERT_TRUE(mixer->EnsureInitialized());
        // Goes straight to the runtime with a snapshot index, which lets the test choose the
        // duration.
        audio::mixer::TransitionToSnapshot(*mixer->GetRuntime(), 1, row.duration);
        mixer->Update(row.delta);
        if (row.againDuration > 0.0f)
        {
            audio::mixer::TransitionToSnapshot(*mixer->GetRuntime(), 1, row.againDuration);
            mixer->Update(row.againDelta);
        }
        // No row expects 1, so a call that leaves the variable unwritten cannot pass by chance.
        float value = 1.0f;
        if (row.type == 9)
            EXPECT_EQ(0.0f, mixer->GetRuntime()->currentValues[1]);
        else
        {
            EXPECT_TRUE(mixer->GetFloat("Child", &value));
            EXPECT_NEAR(row.expected, value, 1e-5f) << row.type << " " << row.delta;
        }
        // Takes this row's constant away before the next row makes its own mixer; the mixer object
        // itself stays until TearDown.
        mixer->SetConstant(nullptr);
    }
}

TEST(AudioMixerSuspend, ThresholdRatiosOfTheFastPowerOfTen)
{
    struct Case
    {
        float decibels;
        bool enabled;
        float expected;
        float tolerance;
    };
    // The ratio is one of power, a tenth of the decibels as the exponent: -20 dB is 0.01 and -80
    // dB is 1e-8. The expected numbers differ slightly from these because the power of ten is
    // approximated. With suspension off the threshold does not matter and the ratio is 0.
    const Case cases[] = {
        {-80.0f, false, 0.0f, 0.0f},
        {-80.0f, true, 9.975e-9f, 1e-12f},
        {0.0f, true, 1.0f, 0.0f},
        {-20.0f, true, 0.0100105f, 1e-7f},
        {-380.0f, true, 0.0f, 0.0f},
        {-1000.0f, true, 0.0f, 0.0f},
    };
    for (const Case& row : cases)
        if (row.tolerance == 0.0f)
            EXPECT_EQ(row.expected, AudioMixer::SuspendThresholdRatio(row.decibels, row.enabled)) << row.decibels;
        else
            EXPECT_NEAR(row.expected, AudioMixer::SuspendThresholdRatio(row.decibels, row.enabled), row.tolerance) << row.decibels;
    // -380 dB gives exactly 0 but -379 dB does not. 1e-38 lies just below the smallest normal
    // float, about 1.18e-38, and 10 to the power of -37.9 just above it.
    EXPECT_GT(AudioMixer::SuspendThresholdRatio(-379.0f, true), 0.0f);
}

TEST_F(AudioMixerTest, AnIdleMixerSuspendsInItsFirstUpdateAndWakesWhenSomethingPlays)
{
    AudioMixer* mixer = Mixer(TwoGroups(0.0f, 0.0f));
    // The test itself calls no Update before it looks at the head unit, so the suspension has to
    // happen while the runtime is being set up.
    ASSERT_TRUE(mixer->EnsureInitialized());
    FMOD::DSP* head = nullptr;
    mixer->GetRuntime()->groups[0]->getDSPHead(&head);
    bool active = true;
    head->getActive(&active);
    EXPECT_FALSE(active);
    // Uses Tone and not PlayInto, whose update could wake the mixer by itself. This way the change
    // is due to Wake.
    Tone(ChannelGroupOf(mixer, 1));
    mixer->Wake();
    head->getActive(&active);
    EXPECT_TRUE(active);
    EXPECT_GT(HeardRms(), 0.1);
}

// ---- Parameters and snapshots -----------------------------------------------------------------

TEST_F(AudioMixerTest, ExposedParametersOverrideSnapshotsUntilCleared)
{
    MixerDesign design = TwoGroups(0.0f, -10.0f);
    // The second entry points to value 0, so a lookup that took the last match would change the
    // master's volume, which is checked below to stay at 0.
    design.exposed = {"Child", "Child"}; // equal hashes: the first listed wins
    design.exposedIndices = {1, 0};
    AudioMixer* mixer = Mixer(design);
    float value = 0.0f;
    // Nothing has built the runtime yet: reading a parameter does so on first use.
    ASSERT_TRUE(mixer->GetFloat("Child", &value));
    EXPECT_EQ(-10.0f, value);
    ASSERT_TRUE(mixer->SetFloat("Child", -3.0f));
    // A set value is read back at once, but it reaches the runtime's current values only with the
    // update that follows.
    EXPECT_TRUE(mixer->GetFloat("Child", &value));
    EXPECT_EQ(-3.0f, value);
    mixer->Update(0.0f);
    EXPECT_EQ(-3.0f, mixer->GetRuntime()->currentValues[1]);
    EXPECT_EQ(0.0f, mixer->GetRuntime()->currentValues[0]);
    // Going to the snapshot that holds -10 must not undo the override: while the parameter is set,
    // the transition leaves its value at -3.
    audio::mixer::TransitionToSnapshot(*mixer->GetRuntime(), 0, 0.0f);
    mixer->Update(0.5f);
    EXPECT_EQ(-3.0f, mixer->GetRuntime()->currentValues[1]);
    ASSERT_TRUE(mixer->ClearFloat("Child"));
    // Clearing gives the value back to the snapshot, and the update brings -10 back.
    mixer->Update(0.0f);
    EXPECT_TRUE(mixer->GetFloat("Child", &value));
    EXPECT_EQ(-10.0f, value);

    ScopedLogCapture log;
    // A missing output pointer fails without a message, unlike an unknown name.
    EXPECT_FALSE(mixer->GetFloat("Child", nullptr));
    EXPECT_TRUE(log.GetEntries().empty());
    EXPECT_FALSE(mixer->SetFloat("Nope", 1.0f));
    EXPECT_FALSE(mixer->GetFloat("Nope", &value));
    EXPECT_FALSE(mixer->ClearFloat("Nope"));
    // One message for each of the three failed calls, which also confirms that the null pointer
    // above logged nothing.
    ASSERT_EQ(3u, log.GetEntries().size());
    EXPECT_TRUE(Logged(log, "Exposed name does not exist: Nope"));
    // In no mixer's snapshot list, so the request is refused and the current snapshot stays 0.
    AudioMixerSnapshot* stray = Asset<AudioMixerSnapshot>("Stray");
    mixer->TransitionToSnapshot(stray);
    EXPECT_TRUE(Logged(log, "Snapshot name does not exist: Stray"));
    EXPECT_EQ(0, mixer->GetRuntime()->currentSnapshot);
}

TEST_F(AudioMixerTest, OnlyChangedParametersReachTheKit)
{
    MixerDesign design = TwoGroups(-3.0f, -6.0f);
    // The effect's parameters follow values 0 and 1, the volumes of the two groups, so one exposed
    // value drives both a volume and an effect parameter.
    design.effects = {{2, 1, kNoIndex, kNoIndex, kNoIndex, {0, 1}}};
    design.exposed = {"Child"};
    design.exposedIndices = {1};
    AudioMixer* mixer = Mixer(design);
    ASSERT_TRUE(mixer->EnsureInitialized());
    std::vector<std::string> calls;
    // Recording starts after the runtime exists, so the calls that build it are left out. The
    // recorder takes a plain function, which is why the list travels as the user pointer.
    VuzadAudioKitRecordMixCalls([](void* user, const char* call) { static_cast<std::vector<std::string>*>(user)->push_back(call); }, &calls);
    for (int frame = 0; frame < 10; ++frame)
        mixer->Update(0.02f);
    EXPECT_TRUE(calls.empty());
    mixer->SetFloat("Child", -12.0f);
    mixer->Update(0.02f);
    // The child's volume and the effect's second parameter, which it drives.
    char audibility[64];
    // The volume arrives as a linear gain, formatted the way the recorder prints it, while the
    // effect's parameter gets the raw -12. The comparison also fixes the order of the two calls.
    std::snprintf(audibility, sizeof(audibility), "setAudibilityFactor(%g)", double(DecibelsToGain(-12.0f)));
    EXPECT_EQ((std::vector<std::string>{audibility, "setParameter(1, -12)"}), calls);
}

TEST_F(AudioMixerTest, DryPathOfAnEffectAfterAnotherScalesByThePreviousLinearWetLevel)
{
    // Two pass-through effects with dry paths on the child; wet levels -6.02 dB (0.5) each.
    MixerDesign design = TwoGroups(0.0f, 0.0f);
    // The wet level goes in at index 2 and the pitch stays last, where Build looks for it.
    design.snapshots[0].values = {0.0f, 0.0f, -6.0206f, 1.0f};
    // Both effects use the same wet level. The second names effect 0 as its predecessor; the first
    // has none.
    design.effects = {{1, 1, kNoIndex, 2, kNoIndex, {}}, {1, 1, kNoIndex, 2, 0, {}}};
    AudioMixer* mixer = Mixer(design);
    ASSERT_TRUE(mixer->EnsureInitialized());
    PlayInto(mixer, 1);
    const double routed = HeardRms();
    FMOD::ChannelGroup* master = nullptr;
    System()->getMasterChannelGroup(&master);
    // Stops the tone in the mixer so that the reference is measured alone.
    master->stop();
    Tone(nullptr);
    const double direct = HeardRms();
    // Measured: wet 0.5 + dry (1 - 0.5) x 0.5 = 0.75 of the input (the first effect's input and
    // output are the same signal here).
    EXPECT_NEAR(0.75, routed / direct, 2e-3);
}

TEST_F(AudioMixerTest, SinksWithoutBufferGoAndTheOthersCaptureTheirGroup)
{
    AudioMixer* mixer = Mixer(TwoGroups(0.0f, 0.0f));
    std::vector<float> captured(4096, 0.0f);
    AudioMixerGroup* child = Group(mixer, 1);
    // Without a buffer this sink has to disappear when the runtime is made, leaving the second one
    // at index 0.
    mixer->m_Sinks.push_back({child, nullptr, 0, 0, nullptr, false});
    mixer->m_Sinks.push_back({child, captured.data(), int32_t(captured.size()), 0, nullptr, true});
    ASSERT_TRUE(mixer->EnsureInitialized());
    ASSERT_EQ(1u, mixer->m_Sinks.size());
    EXPECT_EQ(captured.data(), mixer->m_Sinks[0].buffer);
    ASSERT_NE(nullptr, mixer->m_Sinks[0].m_DSP);
    PlayInto(mixer, 1);
    // The three blocks must carry at least 4096 samples, both channels counted, for the capture to
    // reach its capacity.
    const std::vector<float> out = Render(3);
    // The tap keeps what reached it, up to its capacity, and outputs silence.
    EXPECT_EQ(4096, mixer->m_Sinks[0].captured);
    EXPECT_GT(audiotest::Rms(captured.data(), captured.size(), 1), 0.1);
    // Sound reached the tap but none left it, because the sink was set to output silence.
    EXPECT_EQ(out.end(), std::find_if(out.begin(), out.end(), [](float v) { return v != 0.0f; }));
    mixer->UnloadRuntime();
    EXPECT_TRUE(mixer->m_Sinks.empty());
}

// Sums the live allocations of the memory manager's allocators, passing over empty slots. It gives
// the net change, where the scoped counter gives the number of calls, so the test below uses both.
int32_t LiveAllocations()
{
    MemoryManager& memory = GetMemoryManager();
    int32_t count = 0;
    for (int i = 0; i < memory.GetAllocatorCount() + memory.GetCustomAllocatorCount(); ++i)
        if (BaseAllocator* allocator = memory.GetAllocatorAtIndex(i))
            count += allocator->GetNumberOfAllocations();
    return count;
}

TEST_F(AudioMixerTest, UpdatesAndBlocksOfARunningMixerAllocateNothing)
{
    // A send into a duck, a receive and a built-in effect, with a changing exposed parameter.
    MixerDesign design;
    design.groups = {{-1, 0}, {0, 0}, {0, 0}};
    // Effect 0 sends into the duck at index 1. The duck follows value 2, and the last effect
    // follows value 3, the exposed one, so the update has work on every frame.
    design.effects = {{kEffectSend, 1, 1, 1, kNoIndex, {}},
                      {kEffectDuckVolume, 2, kNoIndex, kNoIndex, kNoIndex, {2}},
                      {kEffectReceive, 0, kNoIndex, kNoIndex, kNoIndex, {}},
                      {2, 2, kNoIndex, kNoIndex, kNoIndex, {3}}};
    design.snapshots = {{"Snapshot", {0.0f, 0.0f, -30.0f, 2000.0f, 1.0f}, {}, {}}};
    design.sideChainBuffers = 2;
    design.exposed = {"Cutoff"};
    design.exposedIndices = {3};
    AudioMixer* mixer = Mixer(design);
    PlayInto(mixer, 1);
    PlayInto(mixer, 2);
    // Lets the first blocks pass before counting, so that allocations made only at the start are
    // not held against the running mixer.
    Render(4);
    // Allocated before the counter starts. The loop calls the kit directly with this buffer, since
    // Render would make a new vector each time.
    std::vector<float> out(audiotest::kBlock * 2);
    const int32_t before = LiveAllocations();
    {
        allocator_test::ScopedAllocationCounter counter;
        ::operator delete(::operator new(16));
        // Under a sanitizer global new and delete are the sanitizer's and skip the counter; the
        // engine's labelled allocations still pass it.
        ASSERT_EQ(kGlobalNewCounted ? 2 : 0, counter.Calls()) << "global new and delete pass the counter";
        for (int frame = 0; frame < 100; ++frame)
        {
            // A new value on every frame, from 1000 to 1099, so no update can skip the parameter
            // as unchanged.
            mixer->SetFloat("Cutoff", 1000.0f + float(frame));
            mixer->Update(0.02f);
            ASSERT_EQ(FMOD_OK, VuzadAudioKitRenderBlocks(System(), 1, out.data()));
        }
        // Still just the pair made on purpose above: the hundred frames added no call.
        EXPECT_EQ(kGlobalNewCounted ? 2 : 0, counter.Calls()) << counter.Describe();
    }
    EXPECT_EQ(before, LiveAllocations());
}

// ---- Routing ----------------------------------------------------------------------------------

TEST_F(AudioMixerTest, OneSoloedChildLeavesItsSubtreeAndMutesTheRest)
{
    MixerDesign design;
    // Group 1 is soloed with child 2, and group 3 is muted with child 4; 1 and 3 both hang from
    // the master.
    design.groups = {{-1, 0}, {0, 0, false, true}, {1, 0}, {0, 0, true}, {3, 0}};
    design.snapshots = {{"Snapshot", {0.0f, 1.0f}, {}, {}}};
    AudioMixer* mixer = Mixer(design);
    ASSERT_TRUE(mixer->EnsureInitialized());
    const uint8_t* silenced = mixer->GetRuntime()->silenced;
    // Only the soloed group and its child keep a clear flag, and even the master's is set. A
    // silenced group's lookup then answers with the mute group, and the others with their own.
    EXPECT_EQ((std::vector<int>{1, 0, 0, 1, 1}), std::vector<int>(silenced, silenced + 5));
    EXPECT_EQ(mixer->GetRuntime()->muteGroup, ChannelGroupOf(mixer, 3));
    EXPECT_EQ(mixer->GetRuntime()->groups[2], ChannelGroupOf(mixer, 2));

    // Without solo, a muted parent mutes its descendants.
    design.groups[1].solo = false;
    AudioMixer* muted = Mixer(design, "Muted");
    ASSERT_TRUE(muted->EnsureInitialized());
    const uint8_t* flags = muted->GetRuntime()->silenced;
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 1}), std::vector<int>(flags, flags + 5));
}

TEST_F(AudioMixerTest, AMixerIntoAnUninitialisableMixerPlaysToTheDefaultGroupAndUnloadingCascades)
{
    AudioMixer* broken = Mixer(TwoGroups(0.0f, 0.0f), "Broken");
    // As a read of two counts leaves it: the records made are those of the first count.
    broken->GetConstant()->countsDisagree = true;
    broken->GetConstant()->effectRecords = broken->GetConstant()->effectCount;
    broken->GetConstant()->snapshotRecords = broken->GetConstant()->snapshotCount;
    AudioMixer* feeding = Mixer(TwoGroups(0.0f, 0.0f), "Feeding");
    feeding->m_OutputGroup = Group(broken, 1);
    ScopedLogCapture log;
    ASSERT_TRUE(feeding->EnsureInitialized());
    EXPECT_TRUE(Logged(log, "Invalid AudioMixerGroup output for mixer: Feeding, routing directly to device output."));
    FMOD::ChannelGroup* parent = nullptr;
    // The fallback is a working route, not silence: the master group hangs from the manager's
    // default group, and the tone below is heard.
    feeding->GetRuntime()->groups[0]->getParentGroup(&parent);
    EXPECT_EQ(m_Manager->GetChannelGroupFXUseVolume(), parent);
    PlayInto(feeding, 1);
    EXPECT_GT(HeardRms(), 0.1);

    // A chain into a working mixer: unloading the end unloads everything routed into it.
    AudioMixer* end = Mixer(TwoGroups(0.0f, 0.0f), "End");
    AudioMixer* middle = Mixer(TwoGroups(0.0f, 0.0f), "Middle");
    AudioMixer* first = Mixer(TwoGroups(0.0f, 0.0f), "First");
    // first plays into middle and middle into end, so initialising first has to bring up the
    // others too; the test reads middle's runtime without having asked for it.
    middle->m_OutputGroup = Group(end, 1);
    first->m_OutputGroup = Group(middle, 0);
    ASSERT_TRUE(first->EnsureInitialized());
    first->GetRuntime()->groups[0]->getParentGroup(&parent);
    EXPECT_EQ(middle->GetRuntime()->groups[0], parent);
    end->UnloadRuntime();
    // Unloading drops the constant as well as the runtime. feeding keeps its own, since it was
    // never routed into end.
    EXPECT_EQ(nullptr, end->GetConstant());
    EXPECT_EQ(nullptr, middle->GetConstant());
    EXPECT_EQ(nullptr, first->GetConstant());
    EXPECT_NE(nullptr, feeding->GetConstant());
}

TEST_F(AudioMixerTest, ASourceWhoseOutputIsAMixerGroupPlaysThroughThatGroup)
{
    AudioMixer* mixer = Mixer(TwoGroups(0.0f, -80.0f));
    GameObject& object = Make("Speaker", {"Transform", "AudioSource"});
    AudioSource& source = *object.QueryComponent<AudioSource>();
    source.OutputAudioMixerGroup = Group(mixer, 1);
    // Sets up the source's groups and routes them, which also makes the mixer build its runtime.
    source.SetupGroups();
    FMOD::ChannelGroup* parent = nullptr;
    source.GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(mixer->GetRuntime()->groups[1], parent);
    EXPECT_EQ(mixer, source.GetOutputMixer());
    // Muting the child sends the source to the mute group.
    mixer->GetConstant()->groups[1].mute = true;
    mixer->ApplyGroupMuteAndSolo();
    source.ApplyOutputRouting();
    source.GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(mixer->GetRuntime()->muteGroup, parent);
    // A group of no mixer: the manager's group.
    source.OutputAudioMixerGroup = PPtr<AudioMixerGroup>();
    source.ApplyOutputRouting();
    source.GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(m_Manager->GetChannelGroupFXUseVolume(), parent);
}
}
