#include "Runtime/SceneManager/SceneManagerTestSupport.h"
#include <chrono>
#include <thread>
#include <vector>
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

VZ_DEFINE_OBJECT_CLASS(SceneTestListener)
VZ_DEFINE_OBJECT_CLASS(SceneTestLevelManager)

void SceneTestListener::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ++awakeCount;
}

void SceneTestListener::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(
        GetClassTypeStatic(),
        kLevelWasLoaded,
        [](Object* receiver, int32_t, MessageData& data) {
            static_cast<SceneTestListener*>(receiver)->levelsLoaded.push_back(data.GetData<int32_t>());
        },
        kLevelWasLoaded.parameterType);
}

void SceneTestListener::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<SceneTestListener>(row, false);
    registration.initializeClass = &SceneTestListener::InitializeClass;
    RegisterClassType(registration);
}

void SceneTestLevelManager::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<SceneTestLevelManager>(row, false));
}

namespace
{
void RegisterSceneTestClasses(void*)
{
    SceneTestListener::RegisterClass({"Tests", "SceneTestListener", 1999027001, ""});
    SceneTestLevelManager::RegisterClass({"Tests", "SceneTestLevelManager", 1999027002, ""});
}
StaticInitCleanupRegistration s_Registration(&RegisterSceneTestClasses, nullptr, 1);

}

namespace scene_test
{
std::vector<const CapturedLogEntry*> ErrorLog::Errors() const
{
    std::vector<const CapturedLogEntry*> errors;
    const std::vector<CapturedLogEntry>& entries = m_Capture.GetEntries();
    for (size_t i = m_Seen; i < entries.size(); ++i)
        if (entries[i].mode == kModeError)
            errors.push_back(&entries[i]);
    return errors;
}

std::vector<std::string> ErrorLog::Messages() const
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry* error : Errors())
        messages.push_back(error->message);
    return messages;
}

std::vector<std::string> ErrorLog::Units() const
{
    std::vector<std::string> units;
    for (const CapturedLogEntry* error : Errors())
        units.push_back(error->file);
    return units;
}

void SceneManagerFixture::SetUp()
{
    PersistentManagerTest::SetUp();
    m_SavedTable = GetManagerContext();
    for (int32_t slot = 0; slot < kManagerSlotCount; ++slot)
        SetManagerPtrInTable(slot, nullptr);
    for (int32_t slot = VuzadScene::kFirstLevelManagerSlot; slot < kManagerSlotCount; ++slot)
        GetManagerContext().managerTypes[slot] = nullptr;
    InitializeSceneManager();
    // The scene manager's notifications read the core table of managed methods, built on first use;
    // before scripting has started its build logs an error per missing row. Built here, so that those
    // stay out of the test's errors whichever test comes first.
    {
        TestConsoleCapture quiet;
        GetCoreScriptingClasses();
    }
    m_Errors.Clear();
}

void SceneManagerFixture::TearDown()
{
    ReleasePreloadManager();
    for (InstanceID id : m_Created)
        if (Object* object = FindRegisteredObject(id))
            DestroyObjectNow(object);
    m_Created.clear();
    CleanupSceneManager();
    if (m_BuildSettings != nullptr)
        DestroySingleObject(m_BuildSettings);
    m_BuildSettings = nullptr;
    GetManagerContext() = m_SavedTable;
    // Scene objects the loads left behind.
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    FindObjectsOfType<GameObject>(gameObjects);
    // By instance ID: destroying a root also destroys the game objects under it.
    std::vector<InstanceID> ids;
    for (Object* gameObject : gameObjects)
        ids.push_back(gameObject->GetInstanceID());
    for (InstanceID id : ids)
        if (GameObject* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
        {
            const Transform* transform = gameObject->QueryTransform();
            if (transform == nullptr || transform->GetParent() == nullptr)
                DestroyObjectNow(gameObject);
        }
    CleanupBatchDelete();
    PersistentManagerTest::TearDown();
}

void SceneManagerFixture::SetBuildScenes(const std::vector<std::string>& paths)
{
    if (m_BuildSettings == nullptr)
        m_BuildSettings = static_cast<BuildSettings*>(
            Object::Produce(nullptr, &BuildSettings::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    m_BuildSettings->scenes.clear();
    for (const std::string& path : paths)
        m_BuildSettings->scenes.push_back(core::string(path.c_str()));
    m_BuildSettings->AwakeFromLoad(kAwakeFromLoadDefault);
    SetManagerPtrInTable(kBuildSettingsSlot, m_BuildSettings);
}

GameObject& SceneManagerFixture::NewGameObject(const char* name, GameObject* parent)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(nullptr, &GameObject::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    gameObject->SetName(name);
    m_Created.push_back(gameObject->GetInstanceID());
    Transform* transform =
        static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    gameObject->AddComponentInternal(*transform);
    if (parent != nullptr)
        transform->SetParent(parent->QueryTransform(), false);
    gameObject->Activate();
    return *gameObject;
}

InstanceID SceneManagerFixture::FileBuilder::IDOf(int64_t pathID)
{
    return writing->GetInstanceIDFromPathAndFileID(path.c_str(), pathID);
}

Object& SceneManagerFixture::FileBuilder::MakeOfClass(const ClassType& type, int64_t pathID)
{
    Object* object = Object::Produce(&type, &type, IDOf(pathID), kMemBaseObject, kCreateDefault);
    objects.push_back(std::make_pair(pathID, object));
    return *object;
}

GameObject& SceneManagerFixture::FileBuilder::MakeGameObject(int64_t pathID, const char* name, GameObject* parent)
{
    GameObject& gameObject = Make<GameObject>(pathID);
    gameObject.SetName(name);
    Transform& transform = Make<Transform>(pathID + 1);
    gameObject.AddComponentInternal(transform);
    if (parent != nullptr)
        transform.SetParent(parent->QueryTransform(), false);
    gameObject.Activate();
    return gameObject;
}

std::string SceneManagerFixture::WriteFile(const std::string& name, const std::function<void(FileBuilder&)>& build)
{
    // The objects are built without scenes and in a persistence layer of their own.
    SceneManagerInterface& sceneManager = GetSceneManagerInterface();
    SetSceneManagerInterface(nullptr);
    PersistentManager* underTest = GetPersistentManager();
    SetPersistentManager(nullptr);
    CreatePathNamePersistentManager();

    FileBuilder builder;
    builder.path = PathOf(name);
    builder.writing = GetPersistentManager();
    build(builder);

    SerializedFileWriter writer;
    {
        PersistentManager::WriteNameSpaceScope scope(*builder.writing, builder.path.c_str(), writer);
        for (const auto& [pathID, object] : builder.objects)
        {
            const int32_t type = writer.AddType(object->GetClassType()->classID, nullptr);
            BlockMemoryCacheWriter sink(kMemTempAlloc);
            serialize_test::WriteObject(*object, sink, kSerializedFileTransfer);
            const std::vector<uint8_t> bytes = serialize_test::Bytes(sink);
            writer.AddObject(pathID, type, bytes.data(), bytes.size());
        }
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
    // Game objects go with their trees; other objects one by one.
    std::vector<InstanceID> roots;
    std::vector<Object*> standalone;
    for (const auto& [pathID, object] : builder.objects)
    {
        if (object->Is<GameObject>())
        {
            const Transform* transform = static_cast<GameObject*>(object)->QueryTransform();
            if (transform == nullptr || transform->GetParent() == nullptr)
                roots.push_back(object->GetInstanceID());
        }
        else if (!object->Is<Vuzad::Component>())
        {
            standalone.push_back(object);
        }
    }
    for (InstanceID id : roots)
        if (Object* root = FindRegisteredObject(id))
            DestroyObjectNow(root);
    for (Object* object : standalone)
        DestroySingleObject(object);
    CleanupBatchDelete();
    DestroyPersistentManager();
    SetPersistentManager(underTest);
    SetSceneManagerInterface(&sceneManager == &GetSceneManagerInterface() ? nullptr : &sceneManager);
    EXPECT_TRUE(vfs_test::WriteWholeFile(builder.path, bytes.data(), bytes.size()));
    return builder.path;
}

bool UpdatePreloadingUntil(const std::function<bool()>& condition, int frames)
{
    for (int frame = 0; frame < frames && !condition(); ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return condition();
}
}
