// Destroying objects and sending messages from scripts: Destroy after a delay (null and objects
// already gone are no failure), DestroyImmediate, and SendMessage to the scripts of a game object.
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"

namespace
{
double s_Now = 0.0;
double Now()
{
    return s_Now;
}

// A game object with a transform and the message-receiving script, on a clock of its own.
class DestroyAndMessageScripting : public ManagedCallerTest
{
protected:
    void SetUp() override
    {
        s_Now = 10.0;
        m_Time.SetRealTimeSource(&Now);
        m_Time.ResetTime(true);
        m_Behaviour = &AddReceiver(MakeGameObject("Receiver"));
        m_GameObject = m_Behaviour->GetGameObject();
        Take();
    }

    MonoBehaviour& AddReceiver(GameObject& gameObject)
    {
        MonoBehaviour& behaviour = AddScript(gameObject, "MessageReceiverScript");
        EXPECT_NE(nullptr, behaviour.GetInstance());
        return behaviour;
    }

    // The managed callers answer "none" or the raised exception's type.
    static std::string Call(const char* method, ScriptingObjectPtr target) { return AnswerText(InvokeCaller(kCalls, method, {target})); }
    static std::string Destroy(ScriptingObjectPtr target, float delay)
    {
        ScriptingInvocation call(TestMethod(kCalls, "Destroy"));
        call.AddObject(target);
        call.AddFloat(delay);
        return AnswerText(call.InvokeObject(nullptr));
    }
    static std::string Send(ScriptingObjectPtr target, const char* method, const char* value, int32_t options)
    {
        ScriptingInvocation call(TestMethod(kCalls, "Send"));
        call.AddObject(target);
        call.AddString(method);
        call.AddObject(value != nullptr ? reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(value)) : nullptr);
        call.AddInt(options);
        return AnswerText(call.InvokeObject(nullptr));
    }
    static std::string Take() { return AnswerText(InvokeCaller(kCalls, "TakeLog", {})); }

    // The next frame: the clock advances, then the frame pass of the delayed calls.
    void Frame(double seconds)
    {
        s_Now += seconds;
        m_Time.Update();
        m_Delayed.Update(DelayedCallManager::kDelayedDynamicFrameRate);
    }

    static constexpr const char* kCalls = "DestroyAndMessageCalls";
    TimeManager& m_Time = m_Managers.GetTime();
    DelayedCallManager& m_Delayed = m_Managers.GetDelayed();
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};
}

// While playing, null and a wrapper whose object is gone leave nothing to destroy: no exception,
// no log entry, no pending call.
TEST_F(DestroyAndMessageScripting, DestroyOfNothingDoesNothing)
{
    ASSERT_TRUE(IsPlaying());
    GameObject& gone = MakeGameObject("Gone");
    ScriptingObjectPtr goneWrapper = Wrap(gone);
    DestroyObjectNow(&gone);
    ScopedLogCapture capture;
    for (ScriptingObjectPtr target : {ScriptingObjectPtr(nullptr), goneWrapper})
    {
        EXPECT_EQ("none", Destroy(target, 0.0f));
        EXPECT_EQ("none", Call("DestroyNoDelay", target));
        EXPECT_EQ("none", Call("DestroyImmediate", target));
    }
    EXPECT_TRUE(capture.GetEntries().empty());
    EXPECT_EQ(0u, m_Delayed.GetPendingCallCount());
}

// With a delay the object and its scripts stay as they are until the time has passed; without
// one its scripts stop at once and it goes at the next frame pass.
TEST_F(DestroyAndMessageScripting, DestroyWaitsForItsDelay)
{
    MonoBehaviour& other = AddReceiver(MakeGameObject("Other"));
    const InstanceID delayed = m_GameObject->GetInstanceID(), now = other.GetGameObject()->GetInstanceID();
    EXPECT_EQ("none", Destroy(Wrap(*m_GameObject), 2.0f));
    EXPECT_EQ("none", Call("DestroyNoDelay", Wrap(*other.GetGameObject())));
    EXPECT_TRUE(m_Behaviour->GetEnabled());
    EXPECT_FALSE(other.GetEnabled());

    Frame(0.1);
    EXPECT_EQ(nullptr, FindRegisteredObject(now));
    for (int frame = 1; frame < 15; ++frame)
        Frame(0.1);
    EXPECT_NE(nullptr, FindRegisteredObject(delayed));
    EXPECT_TRUE(m_Behaviour->GetEnabled());
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.1);
    EXPECT_EQ(nullptr, FindRegisteredObject(delayed));
}

// DestroyImmediate destroys at once; an object whose hide flags forbid it stays, with the error.
TEST_F(DestroyAndMessageScripting, DestroyImmediateDestroysAtOnceUnlessForbidden)
{
    const InstanceID behaviour = m_Behaviour->GetInstanceID(), gameObject = m_GameObject->GetInstanceID();
    EXPECT_EQ("none", Call("DestroyImmediate", m_Behaviour->GetInstance()));
    EXPECT_EQ(nullptr, FindRegisteredObject(behaviour));
    EXPECT_NE(nullptr, FindRegisteredObject(gameObject));

    GameObject& pinned = MakeGameObject("Pinned");
    pinned.SetHideFlags(64); // do not allow destruction
    {
        ScopedLogCapture capture;
        EXPECT_EQ("none", Call("DestroyImmediate", Wrap(pinned)));
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ("Destroying object \"Pinned\" is not allowed at this time.", capture.GetEntries()[0].message);
    }
    EXPECT_NE(nullptr, FindRegisteredObject(pinned.GetInstanceID()));
    pinned.SetHideFlags(0);

    EXPECT_EQ("none", Call("DestroyImmediate", Wrap(*m_GameObject)));
    EXPECT_EQ(nullptr, FindRegisteredObject(gameObject));
}

// SendMessage calls the method on every script of the game object that has it, with the value,
// under either option; an inactive game object hears nothing; a destroyed one raises.
TEST_F(DestroyAndMessageScripting, SendMessageReachesTheScriptMethods)
{
    AddReceiver(*m_GameObject);
    m_GameObject->Activate();
    ScriptingObjectPtr target = Wrap(*m_GameObject);
    for (int32_t options : {0, 1})
    {
        SCOPED_TRACE(options);
        EXPECT_EQ("none", Send(target, "Hear", "page 2", options));
        EXPECT_EQ("hear page 2;hear page 2;", Take());
        EXPECT_EQ("none", Send(target, "Ping", nullptr, options));
        EXPECT_EQ("ping;ping;", Take());
        EXPECT_EQ("none", Send(target, "Absent", nullptr, options));
        EXPECT_EQ("", Take());
    }
    m_GameObject->SetActive(false);
    EXPECT_EQ("none", Send(target, "Ping", nullptr, 1));
    EXPECT_EQ("", Take());

    DestroyObjectNow(m_GameObject);
    EXPECT_EQ("NullReferenceException", Send(target, "Ping", nullptr, 1));
    EXPECT_EQ("", Take());
}
