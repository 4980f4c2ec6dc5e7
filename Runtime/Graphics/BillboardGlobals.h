#pragma once
// The per-camera values billboard shaders turn their quads with: a tangent, a normal and the
// camera's position with the view's turn angle, plus the "BILLBOARD_FACE_CAMERA_POS" keyword.
// Camera set-up writes them; a scope saves and restores them around renders that need other
// values. Main thread.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"

struct BillboardBasis
{
    Vector3f normal;
    Vector3f tangent;
    // atan2(-normal.x, normal.z) in [0, 2 pi).
    float angle;
};

// From the view's third row (the direction the camera looks along, negated) and up (0, 1, 0);
// a view along up takes the normal from the first row and the tangent from the second.
BillboardBasis CalculateBillboardBasis(const Matrix4x4f& view);

// The keyword and the interned property names, made once at start-up.
class BillboardBatchManager
{
public:
    static void Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static BillboardBatchManager* Get();

    int32_t GetFaceCameraPositionKeyword() const { return m_FaceCameraPositionKeyword; }

private:
    BillboardBatchManager();

    int32_t m_FaceCameraPositionKeyword;
};

// Sets or clears the keyword and writes the tangent, normal and camera-params built-in vectors.
void SetBillboardGlobals(ShaderKeywordSet& keywords, bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& cameraPosition);

class BillboardGlobalsScope
{
public:
    explicit BillboardGlobalsScope(ShaderKeywordSet& keywords);
    ~BillboardGlobalsScope();
    BillboardGlobalsScope(const BillboardGlobalsScope&) = delete;
    BillboardGlobalsScope& operator=(const BillboardGlobalsScope&) = delete;

    void Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& cameraPosition);

private:
    ShaderKeywordSet& m_Keywords;
    Vector4f m_Tangent;
    Vector4f m_Normal;
    Vector4f m_CameraParams;
    bool m_KeywordOn;
    bool m_Modified;
};
