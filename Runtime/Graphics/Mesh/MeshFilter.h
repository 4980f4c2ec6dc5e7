#pragma once
// The component that names its game object's mesh. It hands the mesh to the game object's mesh
// renderer when it is loaded and whenever a component is added, takes it away before the game
// object is destroyed, and each time tells the game object's components "OnMeshFilterChanged".
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"

// What the filter asks of the game object's mesh renderer: finding it, and reading and setting
// its mesh. The renderer's class installs it; with none installed the filter only sends its
// message.
struct MeshFilterRendererInterface
{
    Vuzad::Component* (*findRenderer)(GameObject& gameObject);
    InstanceID (*getSharedMesh)(Vuzad::Component& renderer);
    void (*setSharedMesh)(Vuzad::Component& renderer, InstanceID mesh);
};
void SetMeshFilterRendererInterface(const MeshFilterRendererInterface* renderer);
const MeshFilterRendererInterface* GetMeshFilterRendererInterface();

class MeshFilter : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(MeshFilter, Vuzad::Component)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit MeshFilter(MemLabelId label)
        : Vuzad::Component(label)
    {
    }

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void WillDestroyComponent() override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Names another mesh and hands it to the renderer.
    void SetSharedMesh(PPtr<Mesh> mesh);
    void AssignMeshToRenderer();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Mesh, "m_Mesh");
    }

    static void InitializeClass();

private:
    void SendFilterChanged();

    PPtr<Mesh> m_Mesh;
};
