/*
 * Keeps the mesh of the game object's renderer in step with the filter's own mesh. Loading,
 * setting a mesh and the add-component message all lead to AssignMeshToRenderer, which reaches the
 * renderer through a table of functions shared by all filters and then sends the change message.
 * Destruction takes the same route with no mesh.
 */
#include "Runtime/Graphics/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"

VZ_DEFINE_OBJECT_CLASS(MeshFilter)
VZ_IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

namespace
{
const MeshFilterRendererInterface* s_Renderer = nullptr;

Vuzad::Component* FindRenderer(GameObject* gameObject)
{
    // Either a missing game object or a missing table gives null, so callers may use s_Renderer
    // freely once this returns a renderer.
    return gameObject != nullptr && s_Renderer != nullptr ? s_Renderer->findRenderer(*gameObject) : nullptr;
}
}

void SetMeshFilterRendererInterface(const MeshFilterRendererInterface* renderer)
{
    s_Renderer = renderer;
}

const MeshFilterRendererInterface* GetMeshFilterRendererInterface()
{
    return s_Renderer;
}

void MeshFilter::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<MeshFilter>(row, false);
    registration.initializeClass = &MeshFilter::InitializeClass;
    RegisterClassType(registration);
}

void MeshFilter::InitializeClass()
{
    // Transfer reads only "m_Mesh", so data saved under "m_LodMesh" depends on this rename to
    // load.
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    GetMessageHandler().RegisterMessageCallback(
        GetClassTypeStatic(),
        kDidAddComponent,
        [](Object* receiver, int32_t, MessageData&) { static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer(); },
        &Vuzad::Component::GetClassTypeStatic());
}

void MeshFilter::SendFilterChanged()
{
    MessageData data;
    SendMessage(kMeshFilterChanged, data);
}

void MeshFilter::AssignMeshToRenderer()
{
    // Without a game object there is neither a renderer nor a receiver, so even the message is
    // skipped.
    if (GetGameObject() == nullptr)
        return;
    // The renderer is written only when its mesh differs, but the message goes out regardless.
    if (Vuzad::Component* renderer = FindRenderer(GetGameObject()))
        if (s_Renderer->getSharedMesh(*renderer) != m_Mesh.GetInstanceID())
            s_Renderer->setSharedMesh(*renderer, m_Mesh.GetInstanceID());
    SendFilterChanged();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    AssignMeshToRenderer();
}

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    if (Vuzad::Component* renderer = FindRenderer(GetGameObject()))
        if (s_Renderer->getSharedMesh(*renderer) != kInstanceIDNone)
            s_Renderer->setSharedMesh(*renderer, kInstanceIDNone);
    SendFilterChanged();
}
