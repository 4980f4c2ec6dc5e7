// The walk over audio playables: effective weights through a non-audio mixer, a pass-through node
// reached from its second output, and the release of the nodes' channel groups at shutdown.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/Audio/Public/AudioManagerTestSupport.h"
#include "Modules/Audio/Public/playables/AudioPlayables.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"

namespace
{
// The walk passes through this node without reporting it: in the tests below it carries weights
// and ports but takes no place in the visits.
class PlainPlayable : public Playable
{
public:
    PlainPlayable()
        : Playable(kPlayableKindAnimation)
    {
    }
};

// Keeps the system it is handed, so the release test can tell that ReleaseAudioChannelGroups
// reached this node and passed on the manager's sound system.
class SystemRecordingPlayable : public AudioPlayable
{
public:
    void SetAudioSystem(FMOD::System* system) override { m_System = system; }
    FMOD::System* m_System = nullptr;
};

// A copy of one step of the walk. The callback gets the traversal by reference, so the values are
// copied out here and compared once the walk is over.
struct Visit
{
    Playable* node;
    Playable* parent;
    float weight;
    float chainWeight;
    bool mixing;
};

class AudioPlayablesTest : public ManualClockAudioTest
{
protected:
    // The base fixture is torn down last, since a node of the graph may still refer to a channel
    // group made by m_Manager's sound system.
    void TearDown() override
    {
        GetDirectorManager().DestroyGraph(m_Graph->GetHandle());
        GetDirectorManager().ProcessCommands();
        ManualClockAudioTest::TearDown();
    }
    template<typename T>
    T& Node()
    {
        return *m_Graph->CreatePlayable<T>(0);
    }
    // The weight goes to the last input, the one Connect has just added for input port -1. Links
    // made in a row to one destination thus fill inputs 0, 1 and so on, which is also the order
    // the tests expect visits in. A failed ASSERT leaves only this helper, not the test that
    // called it.
    static void Link(Playable& source, Playable& destination, float weight, int32_t port = 0)
    {
        ASSERT_TRUE(Playable::Connect(&source, &destination, port, -1));
        destination.SetInputWeight(destination.GetInputCount() - 1, weight);
    }
    // The lambda captures nothing; the vector reaches it through the user pointer. A port other
    // than -1 says through which output the start node is entered.
    std::vector<Visit> Walk(Playable& from, int32_t port = -1)
    {
        std::vector<Visit> visits;
        AudioPlayableTraverser traverser;
        traverser.user = &visits;
        traverser.enter = [](const AudioPlayableTraversal& at, void* user) {
            static_cast<std::vector<Visit>*>(user)->push_back({at.playable, at.audioParent, at.weight, at.chainWeight, at.mixing});
        };
        AudioPlayableTraversal start;
        start.playable = &from;
        start.port = port;
        WalkAudioPlayables(traverser, start);
        return visits;
    }

    // Runs when the fixture is constructed, before SetUp, so each test has a graph of its own.
    PlayableGraph* m_Graph = GetDirectorManager().CreateGraph(nullptr);
};

TEST_F(AudioPlayablesTest, ClipsBelowAnEvenMixerAreReachedAtHalfWeight)
{
    AudioPlayable& top = Node<AudioPlayable>();
    PlainPlayable& mixer = Node<PlainPlayable>();
    AudioPlayable& first = Node<AudioPlayable>();
    AudioPlayable& second = Node<AudioPlayable>();
    Link(mixer, top, 1.0f);
    Link(first, mixer, 0.5f);
    Link(second, mixer, 0.5f);
    const std::vector<Visit> visits = Walk(top);
    // Four nodes give three visits: the mixer is left out, and both clips report top as their
    // audio parent.
    ASSERT_EQ(3u, visits.size());
    EXPECT_EQ(&top, visits[0].node);
    EXPECT_TRUE(visits[0].mixing);
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(i == 1 ? &first : &second, visits[i].node);
        EXPECT_EQ(&top, visits[i].parent);
        // 1.0 * 0.5 is exact in binary floating point, so plain equality will do; the products of
        // 0.8 and 0.3 in the next test need EXPECT_FLOAT_EQ.
        EXPECT_EQ(0.5f, visits[i].weight);
        EXPECT_EQ(0.5f, visits[i].chainWeight);
        EXPECT_TRUE(visits[i].mixing);
    }
}

// The weight of the link above the plain mixer multiplies the mixer's own; below an audio node the
// weight starts again from that node's input weight, while the chain weight multiplies on through
// single-input nodes.
TEST_F(AudioPlayablesTest, AWeightAboveAPlainMixerMultipliesBelowItAndStartsAgainBelowAnAudioNode)
{
    AudioPlayable& top = Node<AudioPlayable>();
    PlainPlayable& mixer = Node<PlainPlayable>();
    AudioPlayable& first = Node<AudioPlayable>();
    AudioPlayable& deep = Node<AudioPlayable>();
    AudioPlayable& second = Node<AudioPlayable>();
    Link(mixer, top, 0.8f);
    Link(first, mixer, 0.5f);
    Link(second, mixer, 0.5f);
    Link(deep, first, 0.3f);
    const std::vector<Visit> visits = Walk(top);
    // The walk goes depth first: deep, which hangs below first, comes at index 2, ahead of second
    // at index 3.
    ASSERT_EQ(4u, visits.size());
    EXPECT_EQ(&first, visits[1].node);
    EXPECT_FLOAT_EQ(0.4f, visits[1].weight);
    EXPECT_FLOAT_EQ(0.4f, visits[1].chainWeight);
    EXPECT_EQ(&deep, visits[2].node);
    EXPECT_EQ(&first, visits[2].parent);
    EXPECT_FLOAT_EQ(0.3f, visits[2].weight);
    // 0.8 * 0.5 * 0.3, the whole chain from top, where the plain weight is just the 0.3 of the
    // last link.
    EXPECT_FLOAT_EQ(0.12f, visits[2].chainWeight);
    EXPECT_EQ(&second, visits[3].node);
    EXPECT_FLOAT_EQ(0.4f, visits[3].weight);
}

TEST_F(AudioPlayablesTest, APassThroughNodeReachedFromItsSecondOutputVisitsOnlyItsSecondInput)
{
    AudioPlayable& left = Node<AudioPlayable>();
    AudioPlayable& right = Node<AudioPlayable>();
    PlainPlayable& through = Node<PlainPlayable>();
    through.SetFlag(kPlayablePassthrough, true);
    // The null entry adds an output slot for the link to right on port 1, so it must be there
    // before that link is made.
    through.m_Connections->m_Outputs.push_back(nullptr);
    AudioPlayable& first = Node<AudioPlayable>();
    AudioPlayable& second = Node<AudioPlayable>();
    Link(through, left, 1.0f, 0);
    Link(through, right, 1.0f, 1);
    Link(first, through, 0.25f);
    Link(second, through, 0.75f);
    // Output 1 selects input 1, giving 1.0 * 0.75 for second. The pass-through node is not
    // reported, so right and second make two visits.
    const std::vector<Visit> fromRight = Walk(right);
    ASSERT_EQ(2u, fromRight.size());
    EXPECT_EQ(&second, fromRight[1].node);
    EXPECT_EQ(0.75f, fromRight[1].weight);
    const std::vector<Visit> fromLeft = Walk(left);
    ASSERT_EQ(2u, fromLeft.size());
    EXPECT_EQ(&first, fromLeft[1].node);
    // Walked on its own, with no port, it visits nothing below.
    EXPECT_EQ(0u, Walk(through).size());
}

TEST_F(AudioPlayablesTest, ReleasingFreesOwnedGroupsForgetsSharedOnesAndSkipsAnOutputWithoutSource)
{
    SystemRecordingPlayable& top = Node<SystemRecordingPlayable>();
    AudioPlayable& owning = Node<AudioPlayable>();
    Link(owning, top, 1.0f);
    FMOD::ChannelGroup* owned = nullptr;
    FMOD::ChannelGroup* shared = nullptr;
    ASSERT_EQ(FMOD_OK, m_Manager->GetSoundSystem()->createChannelGroup("Owned", &owned));
    ASSERT_EQ(FMOD_OK, m_Manager->GetSoundSystem()->createChannelGroup("Shared", &shared));
    // Both groups are made by the test; ownership is marked on one node only, so owning must free
    // its group while top just drops its pointer.
    owning.m_ChannelGroup = owned;
    owning.m_OwnsChannelGroup = true;
    top.m_ChannelGroup = shared;
    AudioPlayableOutput* output = new (AllocateDirectorRecord(sizeof(AudioPlayableOutput))) AudioPlayableOutput(*m_Graph);
    m_Graph->AddOutput(*output);
    EXPECT_TRUE(m_Manager->GetAudioPlayableOutputs().first() != nullptr);

    // Without a source the released flag stays false, so the later call can still do the work.
    ReleaseAudioChannelGroups(*output); // no source yet
    EXPECT_FALSE(output->m_ChannelGroupsReleased);
    EXPECT_EQ(shared, top.m_ChannelGroup);

    ASSERT_TRUE(output->SetSourcePlayable(&top));
    // Counted after both groups exist and right before the release, so that the drop checked below
    // is that call's doing.
    const int live = VuzadAudioKitLiveObjectCount();
    ReleaseAudioChannelGroups(*output);
    EXPECT_TRUE(output->m_ChannelGroupsReleased);
    EXPECT_EQ(m_Manager->GetSoundSystem(), top.m_System);
    EXPECT_EQ(nullptr, owning.m_ChannelGroup);
    EXPECT_FALSE(owning.m_OwnsChannelGroup);
    EXPECT_EQ(nullptr, top.m_ChannelGroup);
    EXPECT_LT(VuzadAudioKitLiveObjectCount(), live); // the owned group is gone
    char name[16] = {};
    EXPECT_EQ(FMOD_OK, shared->getName(name, sizeof(name))); // the shared one lives on
    EXPECT_STREQ("Shared", name);
    // No node owned this group, so the test has to release it.
    shared->release();
}
}
