#pragma once
// The transform of user-interface objects: a Transform that also places a rectangle relative to
// its parent's rectangle through two anchors, a pivot, a size delta and an anchored position.
// The rectangle is a cache recomputed on demand. Setting a rect property moves the local
// position; moves made through the Transform setters are folded back into the anchored position
// the next time a rect property is read or set, or before a re-parent. Only the outermost
// operation folds (a global depth counter). Main thread only.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Transform/Transform.h"

namespace UI
{
class RectTransform : public Transform
{
    VZ_DECLARE_OBJECT_CLASS(RectTransform, Transform)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit RectTransform(MemLabelId label);
    ~RectTransform() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // Runs after Reset when the component is added: fits the rectangle to a sprite.
    void PostReset() override { FitToSprite(); }
    // Operation 1 (the game object goes away) tells the whole subtree "OnRectTransformRemoved".
    void Deactivate(int32_t deactivateKind) override;
    // The layout defaults, keeping the anchored position; then FitToSprite.
    void ResetRectDefaults() override;
    void CaptureWorldRect(Vector3f& worldPosition, Vector2f& size) override;
    void RestoreWorldRect(const Vector3f& worldPosition, const Vector2f& size, bool send) override;
    void SetAnchoredPositionFromLocalPosition() override;

    // Folds pending moves back and recomputes a dirty rectangle (without message).
    Rectf GetRect();
    // Folds pending moves back first.
    Vector2f GetAnchoredPosition();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    bool IsRectDirty() const { return m_RectDirty; }

    // Setters: false (and nothing sent) when the value equals the stored one within 10 units in
    // the last place per component; otherwise store, update the rectangle and its children and
    // send "OnRectTransformDimensionsChange" where a rectangle changed.
    bool SetAnchorMin(const Vector2f& value);
    bool SetAnchorMax(const Vector2f& value);
    bool SetAnchoredPosition(const Vector2f& value);
    bool SetSizeDelta(const Vector2f& value);
    bool SetPivot(const Vector2f& value);

    // Recomputes the rectangle; when it changed, the RectTransform children (sibling order)
    // before this one's message, which is sent only when send is set.
    void UpdateRect(bool send);
    // Folds transform moves of this transform's changed branch back into anchored positions
    // (outermost operation only).
    void UpdateIfTransformChanged(bool send);
    // Folds back every RectTransform that moved; run before any RectTransform is re-parented.
    static void UpdateAllChangedRectTransforms();

    // Tells scripts to re-apply the values they drive (when the scripting runtime is up).
    void SendReapplyDrivenProperties();
    // Kept for the canvas; driving is tracked by scripts.
    void SetDrivenByObject(Object*) {}
    void SetDrivenProperties(int32_t) {}
    Object* GetDrivenByObject() const { return nullptr; }

    // Sizes the rectangle to the sprite of the game object's sprite renderer, if any.
    void FitToSprite();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();
    // The handles of the change system and the hierarchy system (-1 while unregistered).
    static int32_t GetTransformChangeSystem();
    static int32_t GetHierarchyChangeSystem();

private:
    struct RecalculateResult
    {
        bool positionMoved;
        bool rectChanged;
    };
    struct AnchorPoints
    {
        Vector2f minPoint;
        Vector2f maxPoint;
    };

    // The parent's rectangle, recomputed first when dirty; zero for a parent of another class.
    Rectf GetParentRect();
    AnchorPoints CalculateAnchorPoints();
    Vector2f CalculateSize(const AnchorPoints& anchors) const;
    // The local x and y the anchors put the pivot at.
    Vector2f CalculateAnchoredLocalPosition(const AnchorPoints& anchors) const;
    RecalculateResult RecalculateRect();
    void UpdateAnchoredPositionFromLocal(bool send);
    bool SetRectProperty(Vector2f RectTransform::*field, const Vector2f& value);
    void SetLayoutDefaults();

    static void OnBeforeTransformParentChanged(Object* receiver, int32_t messageIndex, MessageData& data);
    static void OnParentHierarchyChanged(const TransformAccess* transforms, size_t count);

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    bool m_AnchorsDrivePosition;
    bool m_RectDirty;
};

template<typename TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    if (transfer.IsReading())
        m_RectDirty = true;
}
}

// Sent to the game object of a RectTransform whose rectangle changed size or place.
extern MessageIdentifier kOnRectTransformDimensionsChange;
// Sent to a subtree of RectTransforms whose game object goes away.
extern MessageIdentifier kOnRectTransformRemoved;

// What fitting a RectTransform to a sprite needs of the 2D subsystem, which installs it.
class RectTransformSpriteServices
{
public:
    virtual ~RectTransformSpriteServices() = default;
    // The sprite of the sprite renderer; null when it has none.
    virtual Object* GetSprite(Vuzad::Component& spriteRenderer) = 0;
    // The width and height of the sprite's rectangle, in pixels.
    virtual Vector2f GetSpriteRectSize(Object& sprite) = 0;
    virtual float GetPixelsPerUnit(Object& sprite) = 0;
    // The sprite's local-space bounds.
    virtual AABB CalculateBounds(Object& sprite, bool flipX, bool flipY, int32_t flags) = 0;
};

// Null removes the services; without them FitToSprite does nothing.
void SetRectTransformSpriteServices(RectTransformSpriteServices* services);
RectTransformSpriteServices* GetRectTransformSpriteServices();
