#include "Modules/UI/UITestSupport.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Modules/UI/UIModule.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

VZ_DEFINE_OBJECT_CLASS(TestUIAsset)
VZ_DEFINE_OBJECT_CLASS(TestUIMessageCounter)

void TestUIAsset::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestUIAsset>(row, false));
}

void TestUIMessageCounter::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<TestUIMessageCounter>(row, false);
    // Has to be set before the registration is handed over, as it is what gets the message
    // callbacks installed.
    registration.initializeClass = &TestUIMessageCounter::InitializeClass;
    RegisterClassType(registration);
}

void TestUIMessageCounter::InitializeClass()
{
    // Each callback casts the receiver without a check, which holds because it is registered for
    // this class's own type. The counts are kept per receiver under the message name, so a test
    // can tell which object was notified and how often.
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(
        GetClassTypeStatic(),
        kOnRectTransformDimensionsChange,
        [](Object* receiver, int32_t, MessageData&) {
            static_cast<TestUIMessageCounter*>(receiver)->received["OnRectTransformDimensionsChange"] += 1;
        },
        nullptr);
    handler.RegisterMessageCallback(
        GetClassTypeStatic(),
        kOnCanvasGroupChanged,
        [](Object* receiver, int32_t, MessageData&) { static_cast<TestUIMessageCounter*>(receiver)->received["OnCanvasGroupChanged"] += 1; },
        nullptr);
    handler.RegisterMessageCallback(
        GetClassTypeStatic(),
        kOnCanvasHierarchyChanged,
        [](Object* receiver, int32_t, MessageData&) { static_cast<TestUIMessageCounter*>(receiver)->received["OnCanvasHierarchyChanged"] += 1; },
        nullptr);
}

namespace
{
// The UI tests run on the object model's test environment, which registers the classes: the
// libraries bind in the static initialisation pass before it.
void BindUITestLibraries(void*)
{
    RegisterAllGraphicsClasses();
    RegisterUILibrary();
}
StaticInitCleanupRegistration s_UITestLibraries(&BindUITestLibraries, nullptr, 0);

// Registered by the static initialisation pass, before the test environment numbers the classes.
void RegisterUITestClasses(void*)
{
    TestUIAsset::RegisterClass({"Tests", "TestUIAsset", 1999022301, ""});
    TestUIMessageCounter::RegisterClass({"Tests", "TestUIMessageCounter", 1999022302, ""});
}
StaticInitCleanupRegistration s_UITestClasses(&RegisterUITestClasses, nullptr, 1);
}

TestCanvasAssetServices::~TestCanvasAssetServices()
{
    // Unregistered before the meshes go, so the canvas code cannot ask for data that is being
    // released.
    UI::SetCanvasAssetServices(nullptr);
    // An entry can have null data, because asking for an unknown mesh creates one.
    for (auto& entry : meshes)
        if (entry.second.data != nullptr)
            entry.second.data->Release();
}

bool TestCanvasAssetServices::GetTextureInfo(Object& texture, UI::CanvasTextureInfo& out)
{
    auto found = textures.find(&texture);
    // An unknown texture leaves the output untouched.
    if (found == textures.end())
        return false;
    out = found->second;
    return true;
}

SharedMeshData* TestCanvasAssetServices::AcquireSharedMeshData(Object& mesh)
{
    // Indexing inserts an empty entry for a mesh that was not added, and the result is then null.
    SharedMeshData* data = meshes[&mesh].data;
    if (data != nullptr)
        data->Acquire();
    return data;
}

void TestCanvasAssetServices::AddMesh(Object& mesh, int32_t subMeshCount, uint32_t vertexCount, uint32_t indexCount, bool readable)
{
    MeshInfo& info = meshes[&mesh];
    info.readable = readable;
    info.subMeshCount = subMeshCount;
    info.data = SharedMeshData::Create(kMemDefault);
    // The counts apply per sub-mesh: 2 sub-meshes with 4 vertices and 6 indices describe 8
    // vertices and 12 indices in total. No vertex contents are written.
    for (int32_t i = 0; i < subMeshCount; ++i)
    {
        SubMesh subMesh;
        subMesh.vertexCount = vertexCount;
        subMesh.indexCount = indexCount;
        info.data->m_SubMeshes.push_back(subMesh);
    }
}

TestCanvasRenderServices::~TestCanvasRenderServices()
{
    ClearRenderers();
    UI::SetCanvasRenderServices(nullptr);
}

void TestCanvasRenderServices::ClearRenderers()
{
    for (Emitted& entry : emitted)
        entry.renderer->DeleteSelf(kMemRenderer);
    // Emptied so that a later call, such as the one from the destructor, does not delete the same
    // renderers again.
    emitted.clear();
}

Camera* TestCanvasRenderServices::AddCamera(InstanceID id, const TestUICamera& camera)
{
    std::unique_ptr<TestUICamera>& slot = cameras[id];
    slot = std::make_unique<TestUICamera>(camera);
    // The result is a TestUICamera in disguise and must never be used as a real Camera; the
    // methods here turn it back with Get. Adding the same ID again destroys the earlier camera, so
    // pointers to it become invalid.
    return reinterpret_cast<Camera*>(slot.get());
}

Camera* TestCanvasRenderServices::ResolveCamera(InstanceID id)
{
    auto found = cameras.find(id);
    return found != cameras.end() ? reinterpret_cast<Camera*>(found->second.get()) : nullptr;
}

Vector2f TestCanvasRenderServices::GetFrustumSizeAtDistance(Camera& camera, float distance)
{
    const TestUICamera& view = Get(camera);
    // The field of view is vertical and in degrees. At 90 degrees and distance 10 the height is 2
    // * 10 * tan(45) = 20, and a 200 by 100 pixel rectangle makes the width 40.
    const float height = 2.0f * distance * std::tan(view.fieldOfView * 0.5f * 3.14159265f / 180.0f);
    // A rectangle without height counts as square, avoiding a division by zero.
    const float aspect = view.pixelRect.height != 0.0f ? view.pixelRect.width / view.pixelRect.height : 1.0f;
    return Vector2f(height * aspect, height);
}

Ray TestCanvasRenderServices::ScreenPointToRay(Camera& camera, const Vector2f& screenPoint)
{
    const TestUICamera& view = Get(camera);
    const float halfHeight = view.pixelRect.height * 0.5f;
    const float tanHalf = std::tan(view.fieldOfView * 0.5f * 3.14159265f / 180.0f);
    // Both axes are divided by half the height, which lets x reach further than y on a wide view.
    // With 90 degrees and a 200 by 100 rectangle at the origin, the point (150, 50) gives x = 1
    // and y = 0, a ray 45 degrees to the side.
    const float x = (screenPoint.x - view.pixelRect.x - view.pixelRect.width * 0.5f) / halfHeight * tanHalf;
    const float y = (screenPoint.y - view.pixelRect.y - halfHeight) / halfHeight * tanHalf;
    Vector3f position(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = kQuaternionIdentity;
    // A camera without a transform sits at the origin and looks along positive z.
    if (view.transform != nullptr)
        view.transform->GetPositionAndRotation(position, rotation);
    return Ray(position, RotateVectorByQuat(rotation, Vector3f(x, y, 1.0f)));
}

void TestCanvasRenderServices::GetCameras(CameraList list, dynamic_array<Camera*>& out)
{
    out.clear();
    for (Camera* camera : lists[list])
        out.push_back(camera);
}

void UITest::SetUp()
{
    // The base comes first because it brings up the environment in which the canvas manager is
    // expected to exist.
    SceneGraphTest::SetUp();
    ASSERT_NE(nullptr, UI::GetCanvasManager());
    // Drops messages logged during start-up, so a test sees only its own.
    m_Console.Clear();
}

void UITest::TearDown()
{
    // Deactivated first, so that canvases leave the manager before their objects go.
    for (InstanceID id : m_Created)
        if (GameObject* gameObject = static_cast<GameObject*>(InstanceIDToObjectNoRead(id, true)))
            gameObject->SetActive(false);
    SceneGraphTest::TearDown();
    // Assets go after the scene, since components in it may still refer to them.
    for (InstanceID id : m_Assets)
        if (Object* asset = InstanceIDToObjectNoRead(id, true))
            DestroySingleObject(asset);
    m_Assets.clear();
    // Catches a canvas that stayed registered and would leak into the next test.
    EXPECT_TRUE(Manager().GetCanvases().empty());
}

GameObject& UITest::NewUIObject(const char* name, GameObject* parent, bool active)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(nullptr, &GameObject::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    gameObject->SetName(name);
    m_Created.push_back(gameObject->GetInstanceID());
    // Added before parenting, which works on the object's transform.
    AddComponent<UI::RectTransform>(*gameObject);
    if (parent != nullptr)
        TransformOf(*gameObject).SetParent(&TransformOf(*parent), false);
    // Activation comes last, so the object wakes up already in its place in the hierarchy.
    if (active)
        gameObject->Activate();
    return *gameObject;
}

UI::Canvas& UITest::AddCanvas(GameObject& gameObject)
{
    return *static_cast<UI::Canvas*>(::AddComponent(gameObject, UI::Canvas::GetClassTypeStatic()));
}

UI::CanvasRenderer& UITest::AddRenderer(GameObject& gameObject)
{
    return *static_cast<UI::CanvasRenderer*>(::AddComponent(gameObject, UI::CanvasRenderer::GetClassTypeStatic()));
}

TestUIAsset& UITest::NewAsset(const char* name)
{
    TestUIAsset* asset =
        static_cast<TestUIAsset*>(Object::Produce(nullptr, &TestUIAsset::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    asset->SetName(name);
    // Kept apart from the created game objects, because teardown deactivates those through a
    // GameObject cast.
    m_Assets.push_back(asset->GetInstanceID());
    return *asset;
}

void UITest::SetCanvasFields(UI::Canvas& canvas, const std::map<std::string, double>& values)
{
    FieldTransfer written(false);
    canvas.Transfer(written);
    FieldTransfer read(true);
    // Starts from the canvas's current numbers so that fields not named keep their values: with a
    // = 1 and b = 2, passing b = 5 reads back a = 1 and b = 5.
    read.numbers = written.numbers;
    for (const auto& value : values)
        read.numbers[value.first] = value.second;
    canvas.Transfer(read);
}

bool UITest::IsNestedIn(const UI::Canvas& child, const UI::Canvas& parent)
{
    const dynamic_array<UI::Canvas*>& nested = parent.GetNestedCanvases();
    // Checks the link from both ends, so a parent pointer without the matching list entry, or the
    // reverse, counts as not nested.
    return child.GetParentCanvas() == &parent && std::find(nested.begin(), nested.end(), &child) != nested.end();
}
