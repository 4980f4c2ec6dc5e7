#pragma once
// Test support for game objects, messages and transforms: recording component classes and
// messages (registered before the classes are numbered), the message and class start-up the
// player runs, a scene manager with scenes, a field-recording transfer, object factories and a
// check of a transform block's invariants.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/SceneManagerInterface.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/Transform.h"

// Events recorded by the test components, in order.
std::vector<std::string>& TestJournal();

// Receives every test message natively and records it; hooks let a test act inside a delivery.
class TestRecorder : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(TestRecorder, Vuzad::Component)
    explicit TestRecorder(MemLabelId label)
        : Vuzad::Component(label)
    {
    }

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int32_t kind) override;
    uint32_t GetSupportedMessages() override { return supportedMask; }
    void SupportedMessagesDidChange(uint32_t mask) override { notifiedMasks.push_back(mask); }

    static void InitializeClass();
    static void OnMessage(Object* receiver, int32_t messageIndex, MessageData& data);

    std::string tag = "?";
    uint32_t supportedMask = 0;
    std::vector<uint32_t> notifiedMasks;
    std::vector<std::string> received;
    MessageData lastData;
    std::function<void(TestRecorder&, const MessageIdentifier&)> onMessage;
    std::function<void(TestRecorder&)> onDeactivate;
    std::function<void(TestRecorder&)> onAwake;
};

// Uses TestRecorder's callbacks.
class TestDerivedRecorder : public TestRecorder
{
    VZ_DECLARE_OBJECT_CLASS(TestDerivedRecorder, TestRecorder)
    explicit TestDerivedRecorder(MemLabelId label)
        : TestRecorder(label)
    {
    }
};

// Registers its own callback for kTestNative.
class TestOverridingRecorder : public TestRecorder
{
    VZ_DECLARE_OBJECT_CLASS(TestOverridingRecorder, TestRecorder)
    explicit TestOverridingRecorder(MemLabelId label)
        : TestRecorder(label)
    {
    }

    static void InitializeClass();
};

// A script component: messages reach it through the script delivery function only.
class TestScriptHost : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(TestScriptHost, Vuzad::Component)
    explicit TestScriptHost(MemLabelId label)
        : Vuzad::Component(label)
    {
    }

    bool GetEnabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }

    static void InitializeClass();

    bool enabled = true;
    bool canHandle = true;
    std::vector<std::string> received;
};

// A transform of a derived class, standing in for the RectTransform.
class TestRectTransform : public Transform
{
    VZ_DECLARE_OBJECT_CLASS(TestRectTransform, Transform)
    explicit TestRectTransform(MemLabelId label)
        : Transform(label)
    {
    }

    void SetAnchoredPositionFromLocalPosition() override { anchoredFromLocal = GetCachedLocalPosition(); }

    Vector3f anchoredFromLocal = Vector3f(-1.0f, -1.0f, -1.0f);
};

extern MessageIdentifier kTestNative;
extern MessageIdentifier kTestScript;
extern MessageIdentifier kTestScriptEnabledOnly;
extern MessageIdentifier kTestSupported;
extern MessageIdentifier kTestInt;
extern MessageIdentifier kTestWrongParameter;

// Numbers the messages, runs the class initialisation and resolves the callbacks, once per
// process; the console text written meanwhile is kept.
void EnsureSceneGraphStarted();
const std::string& GetSceneGraphStartupLog();

// Scenes with root lists; installed while it lives.
struct TestScene
{
    int32_t handle = 0;
    List<Transform> roots;
};

class TestSceneManager : public SceneManagerInterface
{
public:
    TestSceneManager() { SetSceneManagerInterface(this); }
    ~TestSceneManager() override { SetSceneManagerInterface(nullptr); }

    static VuzadScene* AsScene(TestScene* scene) { return reinterpret_cast<VuzadScene*>(scene); }
    static TestScene* FromScene(VuzadScene* scene) { return reinterpret_cast<TestScene*>(scene); }

    VuzadScene* GetSceneForNewObjects() override { return AsScene(forNewObjects); }
    VuzadScene* GetCurrentScene() override { return scenes.empty() ? nullptr : AsScene(scenes.back()); }
    VuzadScene* GetLastScene() override { return scenes.empty() ? nullptr : AsScene(scenes.back()); }
    int32_t GetSceneHandle(const VuzadScene* scene) override { return scene != nullptr ? reinterpret_cast<const TestScene*>(scene)->handle : -1; }
    void AddRootTransform(VuzadScene& scene, Transform& transform) override
    {
        if (transform.GetSceneRootNode().IsInList())
            return;
        FromScene(&scene)->roots.push_back(transform.GetSceneRootNode());
        transform.SetSceneInternal(&scene);
    }
    void OnGameObjectChangedScene(GameObject& gameObject, VuzadScene* newScene, VuzadScene* oldScene) override
    {
        changes.push_back(std::string(gameObject.GetName()) + ":" + std::to_string(GetSceneHandle(oldScene)) + "->" +
                          std::to_string(GetSceneHandle(newScene)));
    }

    std::vector<TestScene*> scenes;
    TestScene* forNewObjects = nullptr;
    std::vector<std::string> changes;
};

// Records the fields a Transfer function visits (top-level names in order, "<align>" for
// alignment) and keeps their values by path; reading takes the values back.
struct FieldTransfer
{
    explicit FieldTransfer(bool isReading, int32_t transferFlags = 0)
        : reading(isReading)
        , flags(transferFlags)
    {
    }

    bool IsReading() const { return reading; }
    bool IsWriting() const { return !reading; }
    int32_t GetFlags() const { return flags; }
    const Object* GetTransferredObject() const { return transferredObject; }
    void SetVersion(int32_t version) { declaredVersion = version; }
    bool IsVersion(int32_t version) const { return reading ? storedVersion == version : declaredVersion == version; }
    void Align() { Visit("<align>"); }

    template<typename T>
    requires std::is_arithmetic_v<T>
    void Transfer(T& value, const char* name, int32_t metaFlags = 0)
    {
        const std::string key = Visit(name, metaFlags);
        if (reading)
            value = static_cast<T>(numbers[key]);
        else
            numbers[key] = static_cast<double>(value);
    }
    void Transfer(ConstantString& value, const char* name, int32_t metaFlags = 0)
    {
        const std::string key = Visit(name, metaFlags);
        if (reading)
            value.assign(strings[key].c_str(), kMemString);
        else
            strings[key] = value.c_str();
    }
    void Transfer(Vector3f& value, const char* name, int32_t metaFlags = 0)
    {
        Scope scope(*this, name, metaFlags);
        Transfer(value.x, "x");
        Transfer(value.y, "y");
        Transfer(value.z, "z");
    }
    void Transfer(Quaternionf& value, const char* name, int32_t metaFlags = 0)
    {
        Scope scope(*this, name, metaFlags);
        Transfer(value.x, "x");
        Transfer(value.y, "y");
        Transfer(value.z, "z");
        Transfer(value.w, "w");
    }
    template<typename T>
    void Transfer(PPtr<T>& value, const char* name, int32_t metaFlags = 0)
    {
        Scope scope(*this, name, metaFlags);
        value.Transfer(*this);
    }
    template<typename Element>
    void Transfer(dynamic_array<Element>& value, const char* name, int32_t metaFlags = 0)
    {
        Scope scope(*this, name, metaFlags);
        int32_t size = static_cast<int32_t>(value.size());
        Transfer(size, "size");
        if (reading)
            value.resize_initialized(size_t(size));
        for (int32_t i = 0; i < size; ++i)
        {
            const std::string element = "data[" + std::to_string(i) + "]";
            if constexpr (std::is_base_of_v<PPtrBase, Element>)
            {
                Transfer(value[size_t(i)], element.c_str());
            }
            else
            {
                Scope elementScope(*this, element.c_str(), 0);
                value[size_t(i)].Transfer(*this);
            }
        }
    }

    struct Scope
    {
        Scope(FieldTransfer& owner, const char* name, int32_t metaFlags)
            : transfer(owner)
            , saved(owner.prefix)
        {
            owner.prefix = owner.Visit(name, metaFlags) + "/";
        }
        ~Scope() { transfer.prefix = saved; }
        FieldTransfer& transfer;
        std::string saved;
    };

    std::string Visit(const char* name, int32_t metaFlags = 0)
    {
        const std::string key = prefix + name;
        if (prefix.empty())
            visited.push_back(name);
        meta[key] = metaFlags;
        return key;
    }

    bool reading;
    int32_t flags;
    // The object the reports of a read name.
    const Object* transferredObject = nullptr;
    int32_t declaredVersion = 0;
    int32_t storedVersion = 0;
    std::string prefix;
    std::vector<std::string> visited;
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> strings;
    std::map<std::string, int32_t> meta;
};

// A game object with a transform (the transform's block is made when it is attached); active
// unless asked otherwise. The fixture destroys what it made.
class SceneGraphTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureSceneGraphStarted(); }
    void SetUp() override;
    void TearDown() override;

    GameObject& NewGameObject(const char* name, bool active = true);
    // A game object named name under parent (keeping its local values).
    GameObject& NewChild(GameObject& parent, const char* name, bool active = true);
    template<typename T>
    T& AddComponent(GameObject& gameObject)
    {
        T* component = static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        gameObject.AddComponentInternal(*component);
        return *component;
    }
    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryTransform(); }
    // Detaches the tree from its parent and block, then destroys every object in it.
    static void DestroyGameObjectTree(GameObject& gameObject);

    std::vector<InstanceID> m_Created;
};

// The block of the transform's tree holds the tree exactly: depth-first slot order equal to the
// children arrays, parent slots, subtree sizes, handles, and every other slot on the free list.
testing::AssertionResult HierarchyIsConsistent(Transform& anyTransformOfTree);
