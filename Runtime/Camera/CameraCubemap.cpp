// A camera rendered into the six faces of a cubemap or a cube render texture: each face with a
// 90-degree square view along a world axis from the camera's position, into a temporary texture
// that is then read back into the cubemap's face or blitted into the render texture's face.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Draws a camera once for each chosen cube face into one shared temporary render texture, then
// copies the result into that face of the target. RenderToCubemap first checks the target, then
// saves the camera and device state, overrides it for a square 90-degree view and loops over the
// faces: set the view, cull, render, copy. What it overrides is put back in one place after the
// loop, so once the overrides begin the code must run on to that point; a copy that fails inside
// the loop skips its face and does not return.
ProfilerMarker s_RenderToCubemapMarker(kProfilerCategoryRender, "Camera.RenderToCubemap");

constexpr uint32_t kFaceRenderFlags = kCameraRenderExplicit | kCameraRenderSetViewport;
constexpr int32_t kTempDepthFormat = 2;
// Path codes as CalculateRenderingPath returns them. Faces are drawn with path 1 or 3; a camera on
// another path is switched to 1 for the call.
constexpr int32_t kForwardPath = 1;
constexpr int32_t kDeferredPath = 3;

// A camera without a game object gives an empty string and not null, since the result goes
// straight into the %s of the error messages.
const char* GameObjectNameOf(const Camera& camera)
{
    const GameObject* gameObject = camera.GetGameObject();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

// The rows of each face's rotation, faces in the order +X, -X, +Y, -Y, +Z, -Z.
constexpr float kFaceRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},
    {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};
}

// The view looks along the negative of the third row: for face 0 that row is (-1, 0, 0), so the
// camera looks along +X. The face index must be 0 to 5; it is not checked here.
Matrix4x4f GetCubeFaceRotation(int32_t face)
{
    Matrix4x4f rotation;
    // The loop fills only the upper 3x3 part, so the identity supplies the last row and column and
    // leaves the matrix without translation.
    rotation.SetIdentity();
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            rotation.Get(row, column) = kFaceRows[face][row][column];
    return rotation;
}

namespace
{
void ReportNoTemporary(const Camera& camera)
{
    VZ_REPORT_OBJECT(kModeError,
                     camera.GetInstanceID(),
                     "Error while rendering to cubemap for camera with name '%s'. Failed to get temporary render texture.",
                     GameObjectNameOf(camera));
}

void SetStereoEyeIndex(int32_t eye)
{
    int32_t index = 0;
    // The eye number goes into x as a float. If the built-in vector's name is not found, nothing
    // is set.
    if (FindBuiltinVector("vuzad_StereoEyeIndex", index))
        SetBuiltinVector(index, Vector4f(float(eye), 0.0f, 0.0f, 0.0f));
}

// Reads the active target's square into the cubemap's face.
void ReadFace(Cubemap& cube, int32_t face, RenderTexture& source, int32_t size)
{
    RenderTexture::SetActive(&source);
    cube.ReadPixels(face, 0, 0, size, size, 0, 0, 0);
}
}

bool Camera::RenderToCubemap(Texture* target, int32_t faceMask, CubemapCullFunction cull, void* cullData, int32_t supersampling, int32_t stereoEye)
{
    GfxDevice* devicePointer = GetGfxDevice();
    // This test comes before the profiler sample and debug group are opened, so this return has
    // nothing to close.
    if (devicePointer == nullptr || !HasGlobalPassContext())
        return false;
    GfxDevice& device = *devicePointer;
    s_RenderToCubemapMarker.BeginSample();
    device.PushDebugGroup(s_RenderToCubemapMarker);
    // Closes the debug group and the sample, in the reverse of the order they were opened, on
    // every later return path.
    struct MarkerScope
    {
        GfxDevice& device;
        ~MarkerScope()
        {
            device.PopDebugGroup();
            s_RenderToCubemapMarker.EndSample();
        }
    } markerScope{device};

    // At most one of these two pointers is set. The rest of the method branches on which one it
    // is, and both are null for a null or unsuitable target.
    Cubemap* cube = target != nullptr && target->Is<Cubemap>() ? static_cast<Cubemap*>(target) : nullptr;
    RenderTexture* cubeTexture = cube == nullptr && target != nullptr && target->Is<RenderTexture>() ? static_cast<RenderTexture*>(target) : nullptr;
    uint32_t colorFormat = 0;
    int32_t samples = 1;
    int32_t faceSize = 0;
    if (cube != nullptr)
    {
        if (!cube->IsReadable())
        {
            VZ_REPORT_OBJECT(kModeError,
                             GetInstanceID(),
                             "Unable to render to cubemap for camera with name '%s'. Make sure it's marked as 'Readable'.",
                             GameObjectNameOf(*this));
            return false;
        }
        const SharedTextureData* data = cube->GetSharedTextureData();
        // Without shared pixel data the cubemap's stored format number is used for the support
        // test below.
        const int32_t textureFormat = data != nullptr ? static_cast<int32_t>(data->GetFormat()) : cube->GetStoredTextureFormat();
        const uint32_t graphicsFormat = GetGraphicsFormat(static_cast<uint32_t>(textureFormat), false);
        if (!GetGraphicsCaps().IsFormatSupported(graphicsFormat, kFormatUsageBitReadPixels, 0))
        {
            VZ_REPORT_OBJECT(kModeError,
                             GetInstanceID(),
                             "Camera (%s): Unsupported texture format for ReadPixels (%s, %d). Use SystemInfo.IsFormatSupported(format, "
                             "FormatUsage.ReadPixels) to check supported formats",
                             GameObjectNameOf(*this),
                             GetFormatString(graphicsFormat).c_str(),
                             textureFormat);
            return false;
        }
        // The faces are drawn in the default render texture format, not the cubemap's own;
        // ReadPixels carries the pixels across.
        colorFormat = RenderTextureDesc().colorFormat;
        faceSize = cube->GetDataWidth();
    }
    else if (cubeTexture != nullptr)
    {
        if (cubeTexture->GetDimension() != 4)
        {
            VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "Render texture must be a cubemap for camera with name '%s'", GameObjectNameOf(*this));
            return false;
        }
        colorFormat = cubeTexture->GetUsableColorFormat();
        // The temporary takes the target's sample count, so the faces are drawn with the same
        // antialiasing as the target asks for.
        samples = cubeTexture->GetRenderTextureDesc().antiAliasing;
        faceSize = cubeTexture->GetGLWidth();
    }
    else
    {
        VZ_REPORT_OBJECT(kModeError,
                         GetInstanceID(),
                         "A valid cubemap texture or render texture must be provided for camera with name '%s'.",
                         GameObjectNameOf(*this));
        return false;
    }

    // The frame is ended here only if it was begun here. A caller already inside a frame keeps its
    // own.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    if (!device.IsValidState())
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }

    // Values below 2 mean no supersampling. With a face size of 128 and a factor of 4, the faces
    // are drawn at 512x512 and shrunk when they are copied.
    const int32_t factor = supersampling > 1 ? supersampling : 1;
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    RenderTexture* temporary = pool.GetTempBufferBySize(faceSize * factor, faceSize * factor, kTempDepthFormat, colorFormat, 0, samples, 0);
    if (temporary == nullptr)
    {
        ReportNoTemporary(*this);
        if (beganFrame)
            device.EndFrame();
        return false;
    }

    // What the faces change, restored at the end.
    RenderTexture* const savedActive = RenderTexture::GetActive(0);
    // These values must be read before SetTargetTexture and the overrides below, or the restore
    // would write the overrides back.
    const RectInt savedViewport = device.GetViewport();
    RenderTexture* const savedTarget = GetTargetTexture();
    const int32_t savedPath = m_RenderingPath;
    const float savedFieldOfView = m_FieldOfView;
    const float savedAspect = m_Aspect;
    const bool savedImplicitAspect = m_ImplicitAspect;
    const bool savedInvertCulling = device.GetState().invertCulling;
    const int32_t savedCameraType = m_CameraType;
    {
        SetTargetTexture(temporary);
        ScopedCameraStack scoped(*this);
        // A 90-degree field of view at aspect 1 reaches exactly 45 degrees to each side, so
        // neighbouring faces meet at their edges with neither gap nor overlap.
        m_FieldOfView = 90.0f;
        m_Aspect = 1.0f;
        m_ImplicitAspect = false;
        // The fields were written directly, so the cached projection has to be marked stale by
        // hand, both here and after the restore.
        MarkProjectionsDirty();
        // Asked only after the projection is marked dirty, because CalculateRenderingPath looks at
        // the projection matrix to decide whether a deferred path can be used.
        const int32_t path = CalculateRenderingPath();
        if (path != kForwardPath && path != kDeferredPath)
            m_RenderingPath = kForwardPath;

        const Vector3f position = GetPosition();
        // This is device state that outlives the call, so the saved setting is put back after the
        // loop.
        device.SetInvertCulling(true);
        if (cubeTexture != nullptr)
            cubeTexture->DiscardContents(true, true);
        if (GetStereoEnabled())
            m_CameraType = 1;

        // An eye's faces turn with the camera; otherwise they are aligned with the world axes.
        const bool eyeRender = stereoEye == 0 || stereoEye == 1;
        // Outside an eye render, or when no keyword map exists, the keyword stays -1, and each
        // stereo step below is skipped by testing for that.
        ShaderGlobalKeywordMap* keywords = eyeRender ? GetShaderGlobalKeywordMap() : nullptr;
        const int32_t stereoKeyword = keywords != nullptr ? keywords->Create("STEREO_CUBEMAP_RENDER_ON") : -1;
        Matrix4x4f baseView;
        // Moves the camera to the origin without turning it, which keeps the faces on the world
        // axes.
        baseView.SetTranslate(-position);
        if (stereoKeyword >= 0)
            if (Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr)
                baseView = transform->GetWorldToLocalMatrixNoScale();
        for (int32_t face = 0; face < 6; ++face)
        {
            // Bit 0 of the mask selects +X and bit 5 selects -Z, so a mask of 63 draws all six
            // faces.
            if ((faceMask & (1 << face)) == 0)
                continue;
            // Render can leave another texture as the current target, so each face starts again
            // from the temporary.
            SetCurrentTargetTexture(temporary);
            if (stereoKeyword >= 0)
            {
                GetGlobalPassContext().keywords.Enable(stereoKeyword);
                SetStereoEyeIndex(stereoEye);
            }
            Matrix4x4f view = GetCubeFaceRotation(face);
            // The base view applies first and the face rotation second. With the camera at (1, 2,
            // 3), the point (3, 2, 3) becomes (2, 0, 0) and then, for face 0, (0, 0, -2): two
            // units straight ahead.
            view.MultiplyInPlace(baseView);
            SetWorldToCameraMatrix(view);

            // Each face looks at a different part of the scene, so it needs its own cull. The
            // custom cull callback must be stored before Cull runs. Cull also sends OnPreCull, so
            // scripts hear it once per drawn face.
            CullResults results;
            results.m_CullingParameters.customCull = cull;
            results.m_CullingParameters.customCullUserData = cullData;
            Cull(results);
            Render(results, GetGlobalPassContext(), nullptr, kFaceRenderFlags, &Camera::DefaultPerformRenderFunction);
            GetIntermediateRendererManager()->ClearCamera(GetInstanceID(), 0);
            // The copy below needs only the colour, so the depth is dropped and the next face
            // starts without it.
            temporary->DiscardContents(false, true);
            // Switched off before the copy, so that the blits below and later cameras do not run
            // with the stereo keyword.
            if (stereoKeyword >= 0)
                GetGlobalPassContext().keywords.Disable(stereoKeyword);

            if (cube != nullptr && factor < 2)
                ReadFace(*cube, face, *temporary, faceSize);
            else if (cube != nullptr)
            {
                // Supersampled faces are first shrunk to the face size, because ReadFace copies
                // pixels one to one. This texture needs no depth and only one sample.
                RenderTexture* small = pool.GetTempBufferBySize(faceSize, faceSize, 0, colorFormat, 0, 1, 0);
                if (small == nullptr)
                {
                    ReportNoTemporary(*this);
                    continue;
                }
                ImageFilterBlit::Blit(GetGlobalPassContext(), temporary, small, 0, 0, Vector2f(1, 1), Vector2f(0, 0), 1);
                ReadFace(*cube, face, *small, faceSize);
                pool.ReleaseTempBuffer(small);
            }
            else
            {
                // A render texture face is written by the blit directly from the temporary,
                // whatever the factor, with no second texture in between.
                RenderTexture::SetActive(cubeTexture, 0, face, 0, 0);
                if (Material* material = GetBlitMaterial(kBlitMaterialCopy))
                    ImageFilterBlit::BlitWithMaterial(
                        GetGlobalPassContext(), temporary, cubeTexture, 0, *material, 0, 0, face, Vector2f(1, 1), Vector2f(0, 0));
            }
        }

        m_CameraType = savedCameraType;
        ResetWorldToCameraMatrix();
        m_RenderingPath = savedPath;
        m_FieldOfView = savedFieldOfView;
        m_Aspect = savedAspect;
        m_ImplicitAspect = savedImplicitAspect;
        MarkProjectionsDirty();
        SetTargetTexture(savedTarget);
    }
    // Done after the camera stack's scope has ended, so nothing the stack does on leaving can
    // override the restored target and viewport.
    RenderTexture::SetActive(savedActive);
    device.SetViewport(savedViewport);
    device.SetInvertCulling(savedInvertCulling);
    pool.ReleaseTempBuffer(temporary);
    if (cube != nullptr)
    {
        // The faces were read into the cubemap's own pixel data; one upload after the loop sends
        // all of them together.
        cube->ApplySettings();
        cube->UploadTexture();
    }
    if (beganFrame)
        device.EndFrame();
    return true;
}
