/*
 * Checks how messages are numbered, how classes inherit callbacks and which objects receive a
 * message that is sent. The delivery tests build objects through the SceneGraphTest fixture, send
 * messages and compare the entries that the receivers collected in their received lists; reports
 * are looked up in captured console text. Message numbers and the set of disallowed operations are
 * global state, so a test that changes them has to leave them as it found them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/GameObjectTestSupport.h"

namespace
{
class MessageTest : public SceneGraphTest
{
};

TEST_F(MessageTest, SupportedBitMessagesComeFirstAndTheRestByName)
{
    const dynamic_array<MessageIdentifier*>& messages = GetRegisteredMessages();
    const int32_t supported = GetSupportedMessageCount();
    ASSERT_GE(supported, 1);
    EXPECT_LT(kTestSupported.messageIndex, supported);
    // The index doubles as the bit position: a message numbered 2 has the mask 1 << 2 = 4.
    EXPECT_EQ(uint32_t(1) << kTestSupported.messageIndex, kTestSupported.GetSupportedMessageMask());
    EXPECT_EQ(0u, kTestNative.GetSupportedMessageMask());
    for (size_t i = 0; i < messages.size(); ++i)
    {
        EXPECT_EQ(int32_t(i), messages[i]->messageIndex);
        const bool hasBit = (messages[i]->options & MessageIdentifier::kHasSupportedMessageBit) != 0;
        EXPECT_EQ(int32_t(i) < supported, hasBit) << messages[i]->messageName;
        // Names are ordered inside each group only. With supported = 5 the pair 4 and 5 is
        // skipped, because the names start over at the first message without a bit.
        if (i > 0 && int32_t(i) != supported)
        {
            EXPECT_LE(strcmp(messages[i - 1]->messageName, messages[i]->messageName), 0);
        }
    }
    EXPECT_EQ(GetTypeManager().FindByName("int"), kTestInt.parameterType);
}

TEST_F(MessageTest, NumberingDependsOnlyOnTheSetAndConflictsAreReported)
{
    const int32_t before = kLayersChanged.messageIndex;
    // The capture has to exist before RegisterAll runs, since the conflict reports are written
    // during that call.
    TestConsoleCapture console;
    // The messages already have their numbers, so this second run sorts a sorted list; the stable
    // sort leaves it unchanged and the index compared below must stay the same.
    MessageIdentifier::RegisterAll();
    EXPECT_EQ(before, kLayersChanged.messageIndex);
    const std::string& text = console.GetText();
    EXPECT_NE(std::string::npos,
              text.find("There are conflicting definitions of the message: OnTestConflict. The parameter of one message has to be the same across "
                        "all definitions of that message."));
    EXPECT_NE(std::string::npos, text.find("There are conflicting options of the message: OnTestConflict"));
    EXPECT_EQ(std::string::npos, text.find("conflicting definitions of the message: OnTestNative"));
}

TEST_F(MessageTest, ClassesInheritTheNearestCallback)
{
    GameObject& gameObject = NewGameObject("Inheriting");
    TestRecorder& base = AddComponent<TestRecorder>(gameObject);
    TestDerivedRecorder& derived = AddComponent<TestDerivedRecorder>(gameObject);
    TestOverridingRecorder& overriding = AddComponent<TestOverridingRecorder>(gameObject);
    MessageData none;
    gameObject.SendMessage(kTestNative, none);
    EXPECT_EQ(std::vector<std::string>{"OnTestNative"}, base.received);
    EXPECT_EQ(std::vector<std::string>{"OnTestNative"}, derived.received);
    // The nearest callback replaces the inherited one. The single entry shows that the base
    // callback does not run in addition.
    EXPECT_EQ(std::vector<std::string>{"override"}, overriding.received);
}

TEST_F(MessageTest, CallbackWithAnotherParameterTypeIsReportedAndDisabled)
{
    // The mismatch is reported at start-up, before any test body runs, so a capture made here
    // would miss it.
    EXPECT_NE(std::string::npos,
              GetSceneGraphStartupLog().find("The message: OnTestWrongParameter in the class with type index: " +
                                             std::to_string(TestRecorder::GetClassTypeStatic().runtimeTypeIndex) +
                                             " uses a parameter type that is different from the message's parameter type: int != float."));
    GameObject& gameObject = NewGameObject("Typed");
    TestRecorder& recorder = AddComponent<TestRecorder>(gameObject);
    MessageData wrong(GetTypeManager().FindByName("float"), 1.5f);
    gameObject.SendMessage(kTestWrongParameter, wrong);
    MessageData number(GetTypeManager().FindByName("int"), 42);
    gameObject.SendMessage(kTestInt, number);
    // One entry proves two things: the mismatched callback stayed silent, and another callback of
    // the same class still works.
    EXPECT_EQ(std::vector<std::string>{"OnTestInt"}, recorder.received);
    EXPECT_EQ(42, recorder.lastData.GetData<int32_t>());
}

TEST_F(MessageTest, DeliveryFollowsTheListAsReceiversChangeIt)
{
    GameObject& gameObject = NewGameObject("Changing");
    TestRecorder& first = AddComponent<TestRecorder>(gameObject);
    TestRecorder& removed = AddComponent<TestRecorder>(gameObject);
    first.tag = "first";
    removed.tag = "removed";
    TestRecorder* added = nullptr;
    first.onMessage = [&](TestRecorder&, const MessageIdentifier& message) {
        // The callback runs for whatever message reaches this recorder; without this test, another
        // message would remove and add components too.
        if (&message != &kTestNative)
            return;
        // While the send is still under way the list goes from first, removed to first, added. The
        // delivery has to see both changes: it must skip the component that left and go on to the
        // one that arrived.
        gameObject.RemoveComponentAtIndex(gameObject.GetComponentIndex(&removed));
        added = &AddComponent<TestRecorder>(gameObject);
        added->tag = "added";
    };
    MessageData none;
    gameObject.SendMessage(kTestNative, none);
    EXPECT_TRUE(removed.received.empty());
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(std::vector<std::string>{"OnTestNative"}, added->received);
    // Removal took the component off the game object without destroying it, so the test destroys
    // it itself.
    DestroySingleObject(&removed);
}

TEST_F(MessageTest, ReceiverDestroyingTheGameObjectEndsTheDelivery)
{
    GameObject& gameObject = NewGameObject("Doomed");
    // Fetched now because the game object no longer exists after the send, while its transform
    // still has to be destroyed at the end.
    Transform& transform = TransformOf(gameObject);
    TestRecorder& destroyer = AddComponent<TestRecorder>(gameObject);
    TestRecorder& later = AddComponent<TestRecorder>(gameObject);
    // DestroySingleObject takes the game object alone. Its components survive, which is why the
    // recorders can still be read after the send and are destroyed one by one below.
    destroyer.onMessage = [&](TestRecorder&, const MessageIdentifier&) { DestroySingleObject(&gameObject); };
    MessageData none;
    gameObject.SendMessage(kTestNative, none);
    EXPECT_EQ(std::vector<std::string>{"OnTestNative"}, destroyer.received);
    EXPECT_TRUE(later.received.empty());
    DestroySingleObject(&later);
    DestroySingleObject(&destroyer);
    DestroySingleObject(&transform);
}

TEST_F(MessageTest, DetachedComponentSendsNothingAndDisallowedPhaseWarns)
{
    // Produced directly and never added to a game object, so SendMessage has no component list to
    // deliver to.
    TestRecorder& detached =
        *static_cast<TestRecorder*>(Object::Produce(nullptr, &TestRecorder::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    MessageData none;
    detached.SendMessage(kTestNative, none);
    EXPECT_TRUE(detached.received.empty());
    DestroySingleObject(&detached);

    GameObject& gameObject = NewGameObject("Awakening");
    TestRecorder& recorder = AddComponent<TestRecorder>(gameObject);
    TestConsoleCapture console;
    // The earlier value is kept and put back right after the send; otherwise later sends would
    // warn as well.
    const uint32_t previous = SetDisallowedOperations(kDisallowSendMessage);
    recorder.SendMessage(kTestNative, none);
    SetDisallowedOperations(previous);
    EXPECT_NE(std::string::npos, console.GetText().find("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate\n"));
    // The disallowed phase only warns: the message is still delivered.
    EXPECT_EQ(std::vector<std::string>{"OnTestNative"}, recorder.received);
}

TEST_F(MessageTest, ScriptComponentsReceiveScriptMessagesOnly)
{
    GameObject& gameObject = NewGameObject("Scripted");
    TestScriptHost& script = AddComponent<TestScriptHost>(gameObject);
    MessageData none;
    gameObject.SendMessage(kTestNative, none);
    gameObject.SendMessage(kTestScript, none);
    gameObject.SendMessage(kTestScriptEnabledOnly, none);
    script.enabled = false;
    gameObject.SendMessage(kTestScript, none);
    gameObject.SendMessage(kTestScriptEnabledOnly, none);
    // While enabled the script gets both script messages, once disabled only the one without the
    // enabled-only rule, and the native message never. The outer parentheses keep the macro from
    // splitting the braced list at its commas.
    EXPECT_EQ((std::vector<std::string>{"OnTestScript", "OnTestScriptEnabledOnly", "OnTestScript"}), script.received);

    EXPECT_TRUE(gameObject.WillHandleMessage(kTestScript));
    EXPECT_FALSE(gameObject.WillHandleMessage(kTestNative));
    // The class still handles the message, but the script's own answer counts too, so the result
    // turns false.
    script.canHandle = false;
    EXPECT_FALSE(gameObject.WillHandleMessage(kTestScript));
}

TEST_F(MessageTest, SendMessageToObjectDeliversToThatObjectOnly)
{
    GameObject& gameObject = NewGameObject("Single");
    TestRecorder& target = AddComponent<TestRecorder>(gameObject);
    TestRecorder& other = AddComponent<TestRecorder>(gameObject);
    MessageData none;
    SendMessageToObject(target, kTestNative, none);
    // Passing the game object does not spread the message to its components: target keeps exactly
    // the one entry from the call before.
    SendMessageToObject(gameObject, kTestNative, none);
    EXPECT_EQ(std::vector<std::string>{"OnTestNative"}, target.received);
    EXPECT_TRUE(other.received.empty());
}
}
