// Plug-in messages delivered to scripts, and the script messages by name they are sent with.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/PluginMessageQueue.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingMessages.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// ---- Internal calls of the test scripts ------------------------------------------------------

void QueueFromScript(ScriptingStringPtr objectName, ScriptingStringPtr methodName, ScriptingStringPtr message)
{
    // The converted strings die at the end of this statement, while delivery comes later, so the
    // queue cannot rely on these pointers afterwards.
    QueuePluginMessage(ScriptingStringToCoreString(objectName).c_str(),
                       ScriptingStringToCoreString(methodName).c_str(),
                       ScriptingStringToCoreString(message).c_str());
}

// The script waits for a plug-in thread that queues a message.
void QueueFromThreadAndWait(ScriptingStringPtr objectName, ScriptingStringPtr methodName, ScriptingStringPtr message)
{
    // The strings are converted on the script's own thread, so the plug-in thread handles native
    // text alone. It captures them by reference, which holds because the join below comes before
    // they go out of scope.
    const core::string object = ScriptingStringToCoreString(objectName);
    const core::string method = ScriptingStringToCoreString(methodName);
    const core::string text = ScriptingStringToCoreString(message);
    std::thread plugin([&] { QueuePluginMessage(object.c_str(), method.c_str(), text.c_str()); });
    // The script stays blocked here until the other thread has queued its message. If delivery
    // held the queue's lock while it calls scripts, neither side could go on.
    plugin.join();
}

// Destroys the object at once, while the script method that asked for it is still running. A
// script without a native component changes nothing.
void DestroyGameObjectOf(ScriptingObjectPtr script)
{
    if (Vuzad::Component* component = ScriptingObjectGetCachedPtr<Vuzad::Component>(script))
        DestroyObjectNow(component->GetGameObject());
}

// Fixture that starts each test with an empty queue and an empty record of received calls. Tests
// build objects through NewGameObject and AddScript, queue messages, run Deliver for the console
// text and then Received for the calls the scripts saw.
class PluginMessages : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The suite's set-up can run more than once in a process, for example when tests are
        // repeated; the flag keeps the registration to the first time.
        static bool registered = false;
        if (registered)
            return;
        registered = true;
        ScriptingRegisterInternalCall("ScriptingTests.PluginNatives::Queue", reinterpret_cast<const void*>(&QueueFromScript));
        ScriptingRegisterInternalCall("ScriptingTests.PluginNatives::QueueFromThreadAndWait", reinterpret_cast<const void*>(&QueueFromThreadAndWait));
        ScriptingRegisterInternalCall("ScriptingTests.PluginNatives::DestroyGameObjectOf", reinterpret_cast<const void*>(&DestroyGameObjectOf));
    }

    void SetUp() override
    {
        // Messages left from earlier are delivered first, with their console output captured, and
        // the record is cleared afterwards. The other way round, those late calls would show up in
        // the test's first Received.
        TestConsoleCapture quiet;
        DeliverPluginMessages(GetPluginMessageQueue());
        Received();
    }

    void TearDown() override
    {
        // Children before their parents, the scripts after the behaviours that run them.
        for (auto id = m_Created.rbegin(); id != m_Created.rend(); ++id)
            DestroyObjectNow(FindRegisteredObject(*id));
        for (InstanceID id : m_Scripts)
            DestroyObjectNow(FindRegisteredObject(id));
    }

    // Makes a game object with a Transform and notes its ID for TearDown. Parents have to be
    // created before their children, because TearDown destroys in reverse order of creation.
    GameObject& NewGameObject(const char* name, GameObject* parent = nullptr, bool active = true)
    {
        GameObject& gameObject = ProduceObject<GameObject>();
        gameObject.SetName(name);
        m_Created.push_back(gameObject.GetInstanceID());
        // The Transform has to be there before SetParent, which links the two objects through
        // their transforms.
        gameObject.AddComponentInternal(ProduceObject<Transform>());
        if (parent != nullptr)
            gameObject.QueryTransform()->SetParent(parent->QueryTransform(), false);
        // Activation comes last, when name, Transform and parent are in place. An object made with
        // active set to false stays inactive, and so do the children below it.
        if (active)
            gameObject.Activate();
        return gameObject;
    }

    // A script component; with a script class name it runs that script.
    MonoBehaviour& AddScript(GameObject& gameObject, const char* scriptClass)
    {
        MonoBehaviour& behaviour = ProduceObject<MonoBehaviour>();
        if (scriptClass != nullptr)
        {
            MonoScript* script = CreateMonoScriptForClass(TestClass(scriptClass));
            m_Scripts.push_back(script->GetInstanceID());
            // The script is set before the behaviour joins the game object, which is often active
            // by then. A null class name skips this and leaves a behaviour without a script.
            behaviour.GetScriptReference().SetScript(behaviour, script->GetInstanceID());
        }
        gameObject.AddComponentInternal(behaviour);
        return behaviour;
    }

    // What the scripts received since the last call.
    static std::string Received()
    {
        // Take hands over the record and empties it, so a second call without a delivery in
        // between gives "". Entries read Class.Method(Type:value) and are joined with "|".
        return ScriptingStringToCoreString(ScriptingInvocation(TestMethod("MessageReceiver", "Take")).InvokeString(nullptr)).c_str();
    }

    // Delivers what is queued and returns the console text of that pass; "" means that nothing was
    // reported.
    static std::string Deliver()
    {
        TestConsoleCapture console;
        DeliverPluginMessages(GetPluginMessageQueue());
        return console.GetText();
    }

    // IDs are kept instead of pointers because a test may destroy an object itself; TearDown then
    // looks the ID up again and does not touch a stale pointer.
    std::vector<InstanceID> m_Created;
    std::vector<InstanceID> m_Scripts;
};

PluginMessageArgument IntArgument(int32_t value)
{
    PluginMessageArgument argument;
    argument.m_Type = PluginMessageArgument::kInt;
    argument.m_Int = value;
    return argument;
}

// Queues a typed argument directly, since QueuePluginMessage takes its message as text. The
// lengths are in bytes, without the terminator.
void QueueArgument(const char* objectName, const char* methodName, const PluginMessageArgument& argument)
{
    PluginMessage message;
    message.m_ObjectName = PluginMessageText(objectName, int32_t(strlen(objectName)));
    message.m_MethodName = PluginMessageText(methodName, int32_t(strlen(methodName)));
    message.m_Argument = argument;
    GetPluginMessageQueue().Queue(message);
}
}

TEST_F(PluginMessages, QueuedFromAPluginThreadArriveAtTheNextDeliveryInOrder)
{
    AddScript(NewGameObject("Picker"), "MessageReceiver");
    std::thread plugin([] {
        QueuePluginMessage("Picker", "OnText", "first");
        QueuePluginMessage("Picker", "OnText", "second");
    });
    plugin.join();
    // Queueing alone calls no script, even after the plug-in thread has ended.
    EXPECT_EQ("", Received());
    EXPECT_EQ("", Deliver());
    EXPECT_EQ("MessageReceiver.OnText(String:first)|MessageReceiver.OnText(String:second)", Received());
    // A second delivery brings nothing, which shows that the first one removed its messages from
    // the queue.
    EXPECT_EQ("", Deliver());
    EXPECT_EQ("", Received());
}

TEST_F(PluginMessages, OnlyActiveObjectsAreFoundByPath)
{
    GameObject& root = NewGameObject("Root");
    AddScript(root, "MessageReceiver");
    GameObject& child = NewGameObject("Child", &root);
    AddScript(child, "DerivedReceiver");
    GameObject& hidden = NewGameObject("Hidden", nullptr, false);
    AddScript(hidden, "MessageReceiver");
    // Inner is activated itself but sits below the inactive Hidden, so it cannot be found either
    // by its name or by its path.
    AddScript(NewGameObject("Inner", &hidden), "MessageReceiver");

    struct Case
    {
        const char* path;
        const char* received;
    };
    // A leading slash ties the path to the top level: "Child" finds the object below Root, but
    // "/Child" does not. The empty path and "/" match no object.
    const Case cases[] = {
        {"Root", "MessageReceiver.OnText(String:x)"},
        {"/Root", "MessageReceiver.OnText(String:x)"},
        {"/Root/Child", "DerivedReceiver.OnText(String:x)"},
        {"Root/Child", "DerivedReceiver.OnText(String:x)"},
        {"Child", "DerivedReceiver.OnText(String:x)"},
        {"/Child", ""},
        {"Hidden", ""},
        {"Hidden/Inner", ""},
        {"Inner", ""},
        {"Missing", ""},
        {"", ""},
        {"/", ""},
    };
    for (const Case& test : cases)
    {
        QueuePluginMessage(test.path, "OnText", "x");
        const std::string console = Deliver();
        EXPECT_EQ(test.received, Received()) << test.path;
        const std::string notFound = std::string("SendMessage: object ") + test.path + " not found!\n";
        // An empty expected record also means the console must name the path that was not found; a
        // delivered message must leave the console empty.
        EXPECT_EQ(*test.received == '\0' ? notFound : "", console) << test.path;
    }
}

TEST_F(PluginMessages, WithoutAScriptThatHasTheMethodNothingReceivesIt)
{
    NewGameObject("Plain");
    GameObject& bare = NewGameObject("Bare");
    // A behaviour without a script counts as no receiver, just like an object with no behaviour.
    AddScript(bare, nullptr);
    AddScript(NewGameObject("Typed"), "MessageReceiver");
    struct Case
    {
        const char* object;
        const char* method;
    };
    const Case cases[] = {
        {"Plain", "NoSuchMethod"},
        {"Plain", "OnText"},
        {"Bare", "NoSuchMethod"},
        {"Bare", "OnText"},
        {"Typed", "NoSuchMethod"},
        // Methods are found by name as they are written.
        {"Typed", "ontext"},
    };
    for (const Case& test : cases)
    {
        QueuePluginMessage(test.object, test.method, "text");
        EXPECT_EQ(std::string("SendMessage: object ") + test.object + " does not have receiver for function " + test.method + "!\n", Deliver())
            << test.object << "." << test.method;
        EXPECT_EQ("", Received());
    }
}

// The method is called as scripts call methods by name: the argument is converted to the
// parameter, and a call that fails on its argument is reported but the script still received it.
TEST_F(PluginMessages, AReceiverIsCalledWithTheArgumentConvertedOrTheFailureReported)
{
    AddScript(NewGameObject("Typed"), "MessageReceiver");
    PluginMessageArgument none;
    none.m_Type = PluginMessageArgument::kNone;
    PluginMessageArgument floatValue;
    floatValue.m_Type = PluginMessageArgument::kFloat;
    floatValue.m_Float = -2.9f;
    struct Case
    {
        const char* method;
        PluginMessageArgument argument;
        const char* received;
        const char* logged;
    };
    // The float -2.9 reaches an int parameter as -2, cut towards zero and not rounded to -3. An
    // integer is not turned into a string, so OnText with 3 ends as a missing method.
    const Case cases[] = {
        {"OnFloat", IntArgument(3), "MessageReceiver.OnFloat(Single:3)", nullptr},
        {"OnInt", floatValue, "MessageReceiver.OnInt(Int32:-2)", nullptr},
        {"OnText", IntArgument(3), "", "MissingMethodException: Method 'ScriptingTests.MessageReceiver.OnText' not found."},
        {"OnValue",
         none,
         "",
         "Failed to call function OnValue of class MessageReceiver\nCalling function OnValue with no parameters but the function requires 1."},
        {"OnInt",
         PluginMessageArgument(),
         "",
         "Failed to call function OnInt of class MessageReceiver\nCalling function OnInt with no parameters but the function requires 1."},
    };
    for (const Case& test : cases)
    {
        ScopedLogCapture capture;
        QueueArgument("Typed", test.method, test.argument);
        DeliverPluginMessages(GetPluginMessageQueue());
        EXPECT_EQ(test.received, Received()) << test.method;
        // A call that fails on its argument still counts as received, so the missing-receiver
        // message must not appear beside the failure.
        EXPECT_EQ(std::string::npos, capture.GetConsoleText().find("does not have receiver")) << test.method;
        ASSERT_EQ(test.logged != nullptr ? 1u : 0u, capture.GetEntries().size()) << test.method;
        if (test.logged != nullptr)
        {
            EXPECT_EQ(test.logged, capture.GetEntries()[0].message) << test.method;
        }
    }
}

TEST_F(PluginMessages, EveryScriptOfTheObjectWithTheMethodReceivesIt)
{
    GameObject& target = NewGameObject("Target");
    AddScript(target, "MessageReceiver");
    // The behaviour without a script sits between the two receivers and must neither stop the
    // delivery nor cause a report.
    AddScript(target, nullptr);
    AddScript(target, "DerivedReceiver");
    QueuePluginMessage("Target", "OnText", "both");
    QueuePluginMessage("Target", "OnNothing", "ignored");
    // A null message arrives as an empty string, not as a null reference, hence "String:" with
    // nothing after it.
    QueuePluginMessage("Target", "OnValue", nullptr);
    EXPECT_EQ("", Deliver());
    EXPECT_EQ("MessageReceiver.OnText(String:both)|DerivedReceiver.OnText(String:both)|MessageReceiver.OnNothing(null)|"
              "DerivedReceiver.OnNothing(null)|MessageReceiver.OnValue(String:)|DerivedReceiver.OnValue(String:)",
              Received());
}

TEST_F(PluginMessages, ArgumentsBecomeManagedValues)
{
    AddScript(NewGameObject("Values"), "MessageReceiver");
    PluginMessageArgument floatValue;
    floatValue.m_Type = PluginMessageArgument::kFloat;
    floatValue.m_Float = 1.5f;
    PluginMessageArgument text;
    text.m_Type = PluginMessageArgument::kString;
    // The length counts UTF-8 bytes, not characters: h and ! take one each and the accented letter
    // two, which makes 4.
    text.m_Text = PluginMessageText("h\xC3\xA9!", 4);
    PluginMessageArgument array;
    // Element 2 is left unset on purpose and has to arrive as null between its neighbours.
    array.SetArray(4);
    array.m_Elements[0] = IntArgument(1);
    array.m_Elements[1] = text;
    array.m_Elements[3] = floatValue;

    QueueArgument("Values", "OnInt", IntArgument(-7));
    QueueArgument("Values", "OnFloat", floatValue);
    QueueArgument("Values", "OnText", text);
    QueueArgument("Values", "OnValue", array);
    EXPECT_EQ("", Deliver());
    EXPECT_EQ("MessageReceiver.OnInt(Int32:-7)|MessageReceiver.OnFloat(Single:1.5)|MessageReceiver.OnText(String:h\xC3\xA9!)|"
              "MessageReceiver.OnValue([Int32:1,String:h\xC3\xA9!,null,Single:1.5])",
              Received());
}

// A message whose argument array cannot be made reaches no receiver and is reported once, however
// often it fails; with its array it arrives.
TEST_F(PluginMessages, AMessageWhoseArrayCannotBeMadeIsDroppedAndReportedOnce)
{
    AddScript(NewGameObject("Values"), "MessageReceiver");
    PluginMessageArgument inner;
    inner.SetArray(1);
    inner.m_Elements[0] = IntArgument(3);
    PluginMessageArgument outer;
    outer.SetArray(2);
    outer.m_Elements[0] = IntArgument(1);
    outer.m_Elements[1] = inner;
    // The report is made once per process until it is cleared, so an earlier failure would
    // otherwise swallow the entry expected here.
    ClearLogMessagesOnce();
    ScopedLogCapture capture;
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        QueueArgument("Values", "OnValue", outer);
        EXPECT_EQ(std::string::npos, WithFailingArrays(1, [] { return Deliver(); }).find("(not reached)"));
        EXPECT_EQ("", Received());
    }
    // Two failed passes leave one entry.
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("SendMessage: a managed array could not be made (out of memory); the call was skipped", capture.GetEntries()[0].message);
    EXPECT_EQ(kModeError, capture.GetEntries()[0].mode);

    // The dropped messages are not tried again: the record below holds this newly queued one and
    // nothing from the two passes.
    QueueArgument("Values", "OnValue", outer);
    EXPECT_EQ("", Deliver());
    EXPECT_EQ("MessageReceiver.OnValue([Int32:1,[Int32:3]])", Received());
}

TEST_F(PluginMessages, ArraysNestedDeeperThanTenLevelsArriveAsNull)
{
    AddScript(NewGameObject("Deep"), "MessageReceiver");
    PluginMessageArgument nested = IntArgument(7);
    // Each round wraps the value in one more array, so eleven rounds put 7 inside eleven arrays.
    for (int32_t level = 0; level < 11; ++level)
    {
        PluginMessageArgument outer;
        outer.SetArray(1);
        outer.m_Elements[0] = nested;
        nested = outer;
    }
    // Twelve levels (eleven arrays around the integer), eleven, and ten.
    QueueArgument("Deep", "OnValue", nested);
    QueueArgument("Deep", "OnValue", nested.m_Elements[0]);
    QueueArgument("Deep", "OnValue", nested.m_Elements[0].m_Elements[0]);
    Deliver();
    // The innermost value counts as a level too. With eleven arrays the eleventh is too deep, and
    // with ten the integer is, so both arrive as ten arrays around null. With nine arrays the
    // integer is level ten and survives.
    const std::string tenArrays = std::string(10, '[') + "null" + std::string(10, ']');
    const std::string tenLevels = std::string(9, '[') + "Int32:7" + std::string(9, ']');
    EXPECT_EQ("MessageReceiver.OnValue(" + tenArrays + ")|MessageReceiver.OnValue(" + tenArrays + ")|MessageReceiver.OnValue(" + tenLevels + ")",
              Received());
}

TEST_F(PluginMessages, MessagesQueuedDuringDeliveryArriveInTheSamePassInQueueOrder)
{
    AddScript(NewGameObject("First"), "MessageReceiver");
    AddScript(NewGameObject("Second"), "MessageReceiver");
    // QueueMore queues a message while it is being delivered. That message goes behind "queued
    // before", which was already waiting, and still arrives in this one Deliver call.
    QueuePluginMessage("First", "QueueMore", "a");
    QueuePluginMessage("Second", "OnText", "queued before");
    EXPECT_EQ("", Deliver());
    EXPECT_EQ("MessageReceiver.QueueMore(String:a)|MessageReceiver.OnText(String:queued before)|MessageReceiver.OnText(String:from script)",
              Received());
}

TEST_F(PluginMessages, APluginThreadQueueingWhileAScriptWaitsForItDoesNotBlock)
{
    AddScript(NewGameObject("First"), "MessageReceiver");
    AddScript(NewGameObject("Second"), "MessageReceiver");
    // This receiver blocks until another thread has queued a message. The test would hang if the
    // queue stayed locked during script calls; instead the new message arrives in the same pass.
    QueuePluginMessage("First", "WaitForPluginThread", "go");
    EXPECT_EQ("", Deliver());
    EXPECT_EQ("MessageReceiver.WaitForPluginThread(String:go)|MessageReceiver.OnText(String:from plug-in thread)", Received());
}

TEST_F(PluginMessages, DeliveryStopsWhenAScriptDestroysItsGameObject)
{
    GameObject& doomed = NewGameObject("Doomed");
    AddScript(doomed, "MessageReceiver");
    AddScript(doomed, "DerivedReceiver");
    // The ID is taken beforehand because the reference is dead once the script has destroyed its
    // object.
    const InstanceID id = doomed.GetInstanceID();
    QueuePluginMessage("Doomed", "DestroyOwner", "now");
    EXPECT_EQ("", Deliver());
    // DerivedReceiver is second on the object and gets nothing, since the first receiver has
    // destroyed the object they share. The vanished object is not reported as lacking a receiver
    // either.
    EXPECT_EQ("MessageReceiver.DestroyOwner(String:now)", Received());
    EXPECT_EQ(nullptr, InstanceIDToObjectNoRead(id, true));
}

TEST_F(PluginMessages, AThrowingReceiverIsLoggedAndStillCounts)
{
    GameObject& target = NewGameObject("Target");
    AddScript(target, "MessageReceiver");
    AddScript(target, "DerivedReceiver");
    ScopedLogCapture capture;
    QueuePluginMessage("Target", "Throw", "t");
    DeliverPluginMessages(GetPluginMessageQueue());
    EXPECT_EQ(std::string::npos, capture.GetConsoleText().find("does not have receiver"));
    // The exception from the first receiver does not keep the second from being called.
    EXPECT_EQ("MessageReceiver.Throw(String:t)|DerivedReceiver.Throw(String:t)", Received());
    // Entries are counted by their text, one for each of the two receivers, so the test does not
    // depend on what else is logged.
    int32_t logged = 0;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        logged += entry.message.find("receiver failed") != std::string::npos ? 1 : 0;
    EXPECT_EQ(2, logged);
}

TEST_F(PluginMessages, SendScriptingMessageWarnsWhileDisallowedAndSkipsInactiveObjects)
{
    GameObject& target = NewGameObject("Target");
    AddScript(target, "MessageReceiver");
    ScriptingObjectPtr argument = reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("v"));
    {
        ScopedLogCapture capture;
        // The flag is added to those already set, and the old value is put back before the
        // assertions. A failing ASSERT leaves the test at once and would otherwise keep messages
        // disallowed for later tests.
        const uint32_t previous = SetDisallowedOperations(GetDisallowedOperations() | kDisallowSendMessage);
        // Being disallowed only brings a warning: the call still returns true and the script
        // receives "v", as the record below shows.
        EXPECT_TRUE(Scripting::SendScriptingMessage(target, "OnText", argument));
        SetDisallowedOperations(previous);
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", capture.GetEntries()[0].message);
        EXPECT_EQ(kModeWarning, capture.GetEntries()[0].mode);
        EXPECT_EQ("Runtime/Scripting/Scripting", capture.GetEntries()[0].file);
    }
    EXPECT_EQ("MessageReceiver.OnText(String:v)", Received());

    target.SetActive(false);
    // An inactive object gives false and no call, although it has a script with the method.
    EXPECT_FALSE(Scripting::SendScriptingMessage(target, "OnText", argument));
    EXPECT_EQ("", Received());
}
