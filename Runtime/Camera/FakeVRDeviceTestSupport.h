#pragma once
// For tests of stereo rendering: an XR device of settable answers that logs its notifications.
// Its eyes sit half the separation left and right of the camera (x in camera space), each with a
// projection of its own field of view; its combined culling view sits at a settable offset from
// the camera with a wide projection; its eye textures and eye rects for blits, and its answer to
// whether the viewport covers the target, are settable.
// ScopedFakeVRDevice installs it for one scope.
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class FakeVRDevice : public IVRDevice
{
public:
    bool GetActive() const override { return m_Active; }
    bool GetEnabled() const override { return m_Enabled; }
    float GetFieldOfView() const override { return m_FieldOfView; }
    void OnCameraAwake(Camera&) override { m_Calls.push_back("CameraAwake"); }
    bool GetDrawsSkybox() const override { return m_DrawsSkybox; }
    bool GetShouldRenderStereo() const override { return m_ShouldRender; }
    int32_t GetEyeTextureWidth() const override { return m_EyeTextureWidth; }
    int32_t GetEyeTextureHeight() const override { return m_EyeTextureHeight; }
    int32_t GetEyeTextureDimension() const override { return m_EyeTextureDimension; }
    bool GetEyeViewport(int32_t eye, Rectf& viewport) const override
    {
        viewport = m_EyeViewports[eye & 1];
        return m_SuppliesViewports;
    }
    void GetEyeViewMatrix(int32_t eye, const Matrix4x4f& cameraView, Matrix4x4f& out) const override { out = Shifted(cameraView, EyeOffset(eye)); }
    void GetEyeProjectionMatrix(int32_t eye, float nearPlane, float farPlane, Matrix4x4f& out) const override
    {
        out.SetPerspective(m_EyeFieldOfView[eye & 1], 1.0f, nearPlane, farPlane);
    }
    bool GetStereoSeparation(float& separation) const override
    {
        if (m_SuppliesSeparation)
            separation = m_Separation;
        return m_SuppliesSeparation;
    }
    float GetAspect(int32_t targetEyeMask, const Rectf&) const override
    {
        m_Calls.push_back("Aspect " + std::to_string(targetEyeMask));
        return m_Aspect;
    }
    int32_t GetStereoRenderingMode() const override { return m_Mode; }
    void SetSinglePassActive(bool active) override { m_Calls.push_back(active ? "SinglePass on" : "SinglePass off"); }
    void GetCullingMatrices(const Matrix4x4f& cameraView, float nearPlane, float farPlane, Matrix4x4f& view, Matrix4x4f& projection) const override
    {
        view = Shifted(cameraView, m_CullingOffset);
        projection.SetPerspective(100.0f, 1.0f, nearPlane, farPlane);
    }
    void BeginEye(int32_t eye) override { m_Calls.push_back("BeginEye " + std::to_string(eye)); }
    void EndEye(int32_t eye) override { m_Calls.push_back("EndEye " + std::to_string(eye)); }
    int32_t GetFurtherViewCount() const override { return m_FurtherViews; }
    // Further view i sits i + 1 units above the camera and sees through a 30-degree projection.
    void GetFurtherView(int32_t index, const Matrix4x4f& cameraView, float nearPlane, float farPlane, Matrix4x4f& view,
                        Matrix4x4f& projection) const override
    {
        view = Shifted(cameraView, Vector3f(0.0f, float(index + 1), 0.0f));
        projection.SetPerspective(30.0f, 1.0f, nearPlane, farPlane);
    }
    float GetRenderScale() const override { return m_RenderScale; }
    int32_t GetStereoRenderingPath() const override { return m_RenderingPath; }
    RenderTexture* GetEyeTexture(int32_t eye) const override { return m_EyeTextures[eye & 1]; }
    // The eye's rect for the modes whose bit is set in m_SinglePassRectModes; none for the others.
    bool GetEyeTextureRectForSinglePassMode(int32_t eye, int32_t singlePassMode, Rectf& rect) const override
    {
        if ((m_SinglePassRectModes & (1u << singlePassMode)) == 0)
            return false;
        rect = m_SinglePassEyeRects[eye & 1];
        return true;
    }
    Rectf GetDefaultEyeTextureRect(int32_t eye) const override { return m_DefaultEyeRects[eye & 1]; }
    bool GetViewportCoversTarget(bool& covers) const override
    {
        if (m_DecidesViewportCover)
            covers = m_ViewportCovers;
        return m_DecidesViewportCover;
    }

    // The eye's place in camera space.
    Vector3f EyeOffset(int32_t eye) const { return Vector3f((eye & 1) == 0 ? -0.5f * m_Separation : 0.5f * m_Separation, 0.0f, 0.0f); }
    // The view of a point at the offset (camera space) from the camera of the view.
    static Matrix4x4f Shifted(const Matrix4x4f& cameraView, const Vector3f& offset)
    {
        Matrix4x4f view;
        view.SetTranslate(-offset);
        view.MultiplyInPlace(cameraView);
        return view;
    }

    bool m_Active = true;
    bool m_Enabled = true;
    float m_FieldOfView = 95.0f;
    bool m_DrawsSkybox = false;
    bool m_ShouldRender = true;
    int32_t m_EyeTextureWidth = 64;
    int32_t m_EyeTextureHeight = 32;
    int32_t m_EyeTextureDimension = 5;
    bool m_SuppliesViewports = true;
    Rectf m_EyeViewports[2] = {Rectf(0.0f, 0.0f, 0.5f, 1.0f), Rectf(0.5f, 0.0f, 0.5f, 1.0f)};
    float m_EyeFieldOfView[2] = {60.0f, 70.0f};
    bool m_SuppliesSeparation = true;
    float m_Separation = 0.064f;
    float m_Aspect = 1.5f;
    int32_t m_Mode = 0;
    Vector3f m_CullingOffset = Vector3f(0.0f, 0.0f, 0.0f);
    int32_t m_FurtherViews = 0;
    float m_RenderScale = 1.0f;
    int32_t m_RenderingPath = 0;
    RenderTexture* m_EyeTextures[2] = {nullptr, nullptr};
    uint32_t m_SinglePassRectModes = 0;
    Rectf m_SinglePassEyeRects[2] = {Rectf(0.0f, 0.0f, 0.5f, 1.0f), Rectf(0.5f, 0.0f, 0.5f, 1.0f)};
    Rectf m_DefaultEyeRects[2] = {Rectf(0.0f, 0.0f, 1.0f, 1.0f), Rectf(0.0f, 0.0f, 1.0f, 1.0f)};
    bool m_DecidesViewportCover = false;
    bool m_ViewportCovers = false;
    mutable std::vector<std::string> m_Calls;
};

class ScopedFakeVRDevice
{
public:
    explicit ScopedFakeVRDevice(FakeVRDevice& device) { SetIVRDevice(&device); }
    ~ScopedFakeVRDevice() { SetIVRDevice(nullptr); }
    ScopedFakeVRDevice(const ScopedFakeVRDevice&) = delete;
    ScopedFakeVRDevice& operator=(const ScopedFakeVRDevice&) = delete;
};
