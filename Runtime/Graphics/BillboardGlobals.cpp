/*
 * Turns a view matrix into the tangent, normal and turn angle that billboard shaders read, and
 * publishes them with the camera position as built-in shader vectors. SetBillboardGlobals does the
 * writing: it sets the keyword first, then computes the basis and stores it through vector slots
 * that are looked up once per process. BillboardGlobalsScope wraps the same call, copying the
 * current values when it is built and putting them back at its end. The keyword index belongs to
 * the manager, so without one the vectors are still written and the keyword is left alone.
 */
#include "Runtime/Graphics/BillboardGlobals.h"
#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
constexpr float kTwoPi = 6.28318530717958647692f;
BillboardBatchManager* s_Manager = nullptr;

struct BillboardVectorSlots
{
    int32_t tangent = -1;
    int32_t normal = -1;
    int32_t cameraParams = -1;

    BillboardVectorSlots()
    {
        FindBuiltinVector("vuzad_BillboardTangent", tangent);
        FindBuiltinVector("vuzad_BillboardNormal", normal);
        FindBuiltinVector("vuzad_BillboardCameraParams", cameraParams);
    }
};

const BillboardVectorSlots& Slots()
{
    // Built at the first call and kept until the process ends, so the name lookups run once and
    // outlive the manager's Destroy.
    static const BillboardVectorSlots s_Slots;
    return s_Slots;
}

Vector3f Row(const Matrix4x4f& m, int32_t row)
{
    return Vector3f(m.Get(row, 0), m.Get(row, 1), m.Get(row, 2));
}

int32_t FaceCameraPositionKeyword()
{
    // -1 stands for no keyword; callers test for >= 0 before they touch a keyword set.
    return s_Manager != nullptr ? s_Manager->GetFaceCameraPositionKeyword() : -1;
}
}

BillboardBasis CalculateBillboardBasis(const Matrix4x4f& view)
{
    const Vector3f up(0.0f, 1.0f, 0.0f);
    const Vector3f forward = Row(view, 2);
    BillboardBasis basis;
    // With up = (0, 1, 0) this comes to (-forward.z, 0, forward.x), so the pitch drops out.
    // Forward (0, 0, -1) gives the normal (1, 0, 0), the tangent (0, 0, -1) and atan2(-1, 0) =
    // -pi/2, stored as 3 pi/2.
    basis.normal = Cross(forward, up);
    const float normalSquared = SqrMagnitude(basis.normal);
    // The limit is on the squared length: a horizontal part of 0.001 or less is too short to
    // divide by, so the view's first row stands in, unscaled.
    if (normalSquared <= 1e-6f)
        basis.normal = Row(view, 0);
    else
        basis.normal = basis.normal * (1.0f / std::sqrt(normalSquared));
    basis.tangent = Cross(up, basis.normal);
    const float tangentSquared = SqrMagnitude(basis.tangent);
    // A horizontal unit normal gives a unit tangent, so the second row steps in only when the
    // normal itself lies along up.
    if (tangentSquared <= 1e-6f)
        basis.tangent = Row(view, 1);
    else
        basis.tangent = basis.tangent * (1.0f / std::sqrt(tangentSquared));
    basis.angle = std::atan2(-basis.normal.x, basis.normal.z);
    if (basis.angle < 0.0f)
        basis.angle += kTwoPi;
    return basis;
}

BillboardBatchManager::BillboardBatchManager()
    : m_FaceCameraPositionKeyword(-1)
{
    // The global keyword map has to exist before Create; without it the index stays -1 for the
    // manager's whole life.
    if (ShaderGlobalKeywordMap* map = GetShaderGlobalKeywordMap())
        m_FaceCameraPositionKeyword = map->Create("BILLBOARD_FACE_CAMERA_POS");
    for (const char* name : {"vuzad_BillboardTangent",
                             "vuzad_BillboardNormal",
                             "vuzad_BillboardCameraParams",
                             "vuzad_BillboardInfo",
                             "vuzad_BillboardSize",
                             "vuzad_BillboardImageTexCoords"})
        FastPropertyName interned(name);
    // Resolves the vector slots here rather than in the first camera set-up.
    Slots();
}

void BillboardBatchManager::Create()
{
    // A repeated call keeps the existing manager.
    if (s_Manager == nullptr)
        s_Manager = VZ_NEW(BillboardBatchManager, kMemRenderer)();
}

void BillboardBatchManager::Destroy()
{
    VZ_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

BillboardBatchManager* BillboardBatchManager::Get()
{
    return s_Manager;
}

void SetBillboardGlobals(ShaderKeywordSet& keywords, bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& cameraPosition)
{
    const int32_t keyword = FaceCameraPositionKeyword();
    if (keyword >= 0)
    {
        if (faceCameraPosition)
            keywords.Enable(keyword);
        else
            keywords.Disable(keyword);
    }
    const BillboardBasis basis = CalculateBillboardBasis(view);
    const BillboardVectorSlots& slots = Slots();
    SetBuiltinVector(slots.tangent, Vector4f(basis.tangent.x, basis.tangent.y, basis.tangent.z, 0.0f));
    SetBuiltinVector(slots.normal, Vector4f(basis.normal.x, basis.normal.y, basis.normal.z, 0.0f));
    // The fourth component carries the angle, in radians, beside the position.
    SetBuiltinVector(slots.cameraParams, Vector4f(cameraPosition.x, cameraPosition.y, cameraPosition.z, basis.angle));
}

BillboardGlobalsScope::BillboardGlobalsScope(ShaderKeywordSet& keywords)
    : m_Keywords(keywords)
    , m_Modified(false)
{
    // The snapshot is taken here and not in Set, so several Set calls in one scope still end at
    // the values from before the scope. The keyword set is held by reference and must outlive the
    // scope.
    const BillboardVectorSlots& slots = Slots();
    m_Tangent = GetBuiltinVector(slots.tangent);
    m_Normal = GetBuiltinVector(slots.normal);
    m_CameraParams = GetBuiltinVector(slots.cameraParams);
    const int32_t keyword = FaceCameraPositionKeyword();
    m_KeywordOn = keyword >= 0 && keywords.IsEnabled(keyword);
}

void BillboardGlobalsScope::Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& cameraPosition)
{
    SetBillboardGlobals(m_Keywords, faceCameraPosition, view, cameraPosition);
    m_Modified = true;
}

BillboardGlobalsScope::~BillboardGlobalsScope()
{
    // Without a Set call, changes made directly to the keyword or the vectors in the meantime are
    // kept.
    if (!m_Modified)
        return;
    const int32_t keyword = FaceCameraPositionKeyword();
    if (keyword >= 0)
    {
        if (m_KeywordOn)
            m_Keywords.Enable(keyword);
        else
            m_Keywords.Disable(keyword);
    }
    const BillboardVectorSlots& slots = Slots();
    SetBuiltinVector(slots.tangent, m_Tangent);
    SetBuiltinVector(slots.normal, m_Normal);
    SetBuiltinVector(slots.cameraParams, m_CameraParams);
}
