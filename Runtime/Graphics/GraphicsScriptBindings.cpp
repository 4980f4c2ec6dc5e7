/*
 * Carries out the script calls for the matrix stack and for texture blits on the current graphics
 * device. The matrix calls move matrices between the device and the shared stacks of
 * GetScriptMatrixStacks, with a further set per eye when the device renders in stereo, and do
 * nothing when there is no device. The blit calls turn script objects into native ones and pass
 * them to ImageFilterBlit with the global pass context.
 */
#include "Runtime/Graphics/GraphicsScriptBindings.h"
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr int32_t kMaxDrawMeshInstanceCount = 1023;
constexpr int32_t kDimension2DArray = 5;

// The device renders both eyes from one set of calls.
bool RendersInStereo(const GfxDevice& device)
{
    return device.GetStereoExtension().GetMirrorToEyes();
}

// Chosen from the source, not from the destination: a source of dimension 5 gives -1, and other
// sources, a null one included, give 0.
int32_t DestinationSliceFor(const Texture* source)
{
    return source != nullptr && source->GetDimension() == kDimension2DArray ? -1 : 0;
}
}

// Saves what the device holds at this moment, so matrices set by other means than the script calls
// are stored too. In stereo, 2 eyes with 3 kinds each add 6 more entries.
void GL_PushMatrix()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    ScriptMatrixStacks& stacks = GetScriptMatrixStacks();
    stacks.world.Push(device->GetWorldMatrix());
    stacks.view.Push(device->GetViewMatrix());
    stacks.projection.Push(device->GetProjectionMatrix());
    if (!RendersInStereo(*device))
        return;
    for (int32_t eye = 0; eye < 2; ++eye)
        for (int32_t k = 0; k < 3; ++k)
        {
            Matrix4x4f matrix;
            device->GetStereoMatrix(eye, ScriptMatrixStacks::kStereoKinds[k], matrix);
            stacks.eyes[eye][k].Push(matrix);
        }
}

void GL_PopMatrix()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    ScriptMatrixStacks& stacks = GetScriptMatrixStacks();
    stacks.world.Pop();
    stacks.view.Pop();
    stacks.projection.Pop();
    device->SetProjectionMatrix(stacks.projection.GetTop());
    device->SetViewMatrix(stacks.view.GetTop());
    device->SetWorldMatrix(stacks.world.GetTop());
    // The eye stacks are touched only in stereo, here and in GL_PushMatrix, so the stereo state
    // has to be the same at both calls of a pair for these stacks to stay level.
    if (!RendersInStereo(*device))
        return;
    for (int32_t eye = 0; eye < 2; ++eye)
        for (int32_t k = 0; k < 3; ++k)
        {
            stacks.eyes[eye][k].Pop();
            device->SetStereoMatrix(eye, ScriptMatrixStacks::kStereoKinds[k], stacks.eyes[eye][k].GetTop());
        }
}

// With an identity view, x and y from 0 to 1 span the whole viewport, so (0.5, 0.5) is its centre.
// The world matrix is left as it is and still applies to what is drawn next.
void GL_LoadOrtho()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(kMatrix4x4Identity);
    if (!RendersInStereo(*device))
        return;
    // Both eyes get identical matrices, so the drawing has no offset between them.
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        device->SetStereoMatrix(eye, 0, projection);
        device->SetStereoMatrix(eye, 1, kMatrix4x4Identity);
        device->SetStereoMatrix(eye, 4, kMatrix4x4Identity);
    }
}

int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount()
{
    return kMaxDrawMeshInstanceCount;
}

void Graphics_Blit2(ScriptingObjectPtr source, ScriptingObjectPtr dest)
{
    Texture* texture = ObjectArgumentMarshal<Texture>(source).GetNative();
    RenderTexture* destination = ObjectArgumentMarshal<RenderTexture>(dest).GetNative();
    // A scale of 1 and an offset of 0 take the source texture whole.
    ImageFilterBlit::Blit(GetGlobalPassContext(),
                          texture,
                          destination,
                          -1,
                          DestinationSliceFor(texture),
                          Vector2f(1.0f, 1.0f),
                          Vector2f(0.0f, 0.0f),
                          kBlitSetRenderTarget);
}

void Graphics_Internal_BlitMaterial5(ScriptingObjectPtr source, ScriptingObjectPtr dest, ScriptingObjectPtr mat, int32_t pass, bool setRT)
{
    Material* material = ObjectArgumentMarshal<Material>(mat).GetNativeOrRaiseArgumentNull("mat");
    // The argument error is raised for the script, but this function still has to return by
    // itself, as the material is dereferenced below.
    if (material == nullptr)
        return;
    Texture* texture = ObjectArgumentMarshal<Texture>(source).GetNative();
    RenderTexture* destination = ObjectArgumentMarshal<RenderTexture>(dest).GetNative();
    // The argument order differs from that of ImageFilterBlit::Blit: the destination slice comes
    // before the material, and the -1 follows the flags.
    ImageFilterBlit::BlitWithMaterial(GetGlobalPassContext(),
                                      texture,
                                      destination,
                                      DestinationSliceFor(texture),
                                      *material,
                                      pass,
                                      setRT ? kBlitSetRenderTarget : 0u,
                                      -1,
                                      Vector2f(1.0f, 1.0f),
                                      Vector2f(0.0f, 0.0f));
}
