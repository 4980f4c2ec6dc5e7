#pragma once
// The collider whose geometry is a box of a centre and a size in the game object's local space:
// the size times the Transform's lossy scale gives the kit's half extents (forced positive with a
// warning, and at least 2^-23), placed at the transformed centre. Main thread.
#include "Modules/Physics/Collider.h"
#include "Runtime/Math/Vector3.h"

class BoxCollider : public Collider
{
    VZ_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr float kMinHalfExtent = 1.1920929e-7f;

    explicit BoxCollider(MemLabelId label);
    ~BoxCollider() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // Fits the box to the renderer's local bounds (size twice the extent, centre the bounds'
    // centre); a renderer in a static batch, whose bounds are those of the batch, draws a warning.
    void PostReset() override;
    void Teardown() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // Lossy scale times size times 0.5, each axis made positive (the negative-scale warning is
    // queued when one was negative and a shape exists) and raised to 2^-23.
    Vector3f GetHalfExtents();

    void Create(const Rigidbody* ignoreBody) override;
    void Cleanup() override;
    void ScaleChanged() override;
    physx::PxTransform GetWorldShapePose(Transform& transform) const override;

private:
    void UpdateGeometry();

    Vector3f m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
};

template<typename TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    bool upgraded = false;
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (!transfer.IsCurrentVersion())
        {
            Vector3f extents(m_Size.x * 0.5f, m_Size.y * 0.5f, m_Size.z * 0.5f);
            transfer.Transfer(extents, "m_Extents");
            m_Size = Vector3f(extents.x * 2.0f, extents.y * 2.0f, extents.z * 2.0f);
            upgraded = true;
        }
    }
    if (!upgraded)
        transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}
