// The collector's direct marking of mesh renderers and mesh filters. Built into the player's
// graphics tests, whose environment registers the graphics classes (the player tests register the
// player's own classes only).
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/GarbageCollectSharedAssetsTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using GarbageCollectTest::Alive;
using GarbageCollectTest::Make;

// The renderer's mesh comes from its filter and is not stored with the renderer: only the
// renderer's own marking keeps it when no filter names it.
TEST(GarbageCollectRendererReferences, MeshRenderersKeepTheirMaterialsAndMeshAndFiltersTheirMesh)
{
    ScopedKeepExistingObjects keep;
    MeshRenderer* renderer = Make<MeshRenderer>(false);
    MeshFilter* filter = Make<MeshFilter>(false);
    Material* material = Make<Material>(true);
    Mesh* rendererMesh = Make<Mesh>(true);
    Mesh* filterMesh = Make<Mesh>(true);
    Mesh* unused = Make<Mesh>(true);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    renderer->SetSharedMesh(rendererMesh->GetInstanceID());
    filter->SetSharedMesh(PPtr<Mesh>(filterMesh->GetInstanceID()));
    const InstanceID ids[] = {material->GetInstanceID(), rendererMesh->GetInstanceID(), filterMesh->GetInstanceID(), unused->GetInstanceID()};

    {
        TestConsoleCapture quiet;
        GarbageCollectSharedAssets(false, false);
    }
    EXPECT_TRUE(Alive(ids[0]));
    EXPECT_TRUE(Alive(ids[1]));
    EXPECT_TRUE(Alive(ids[2]));
    EXPECT_FALSE(Alive(ids[3]));
    keep.DestroyNewObjects();
}
