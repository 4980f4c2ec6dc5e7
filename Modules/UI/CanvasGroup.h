#pragma once
// The canvas group: one alpha value, and the interactable and raycast-blocking switches, for a
// whole sub-tree of UI elements. It stores the settings, keeps the alpha in [0, 1] and tells the
// sub-tree "OnCanvasGroupChanged" whenever its effect may have changed (load, enable, disable, an
// alpha change); canvas renderers fold the alpha into their drawing. Main thread.
#include "Runtime/BaseClasses/Behaviour.h"

class Transform;

namespace UI
{
class CanvasGroup : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit CanvasGroup(MemLabelId label);
    ~CanvasGroup() override;

    // Notifies unless the awake mode has both bit 0 and bit 2 set.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Clamps the alpha into [0, 1].
    void CheckConsistency() override;
    void AddToManager() override { NotifyChanged(); }
    void RemoveFromManager() override { NotifyChanged(); }

    float GetAlpha() const { return m_Alpha; }
    // Nothing for the stored value; otherwise clamps and stores it, notifying when enabled.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    // Sends "OnCanvasGroupChanged" to the game object and, depth first, every game object below
    // it, when the game object is active in the hierarchy.
    void NotifyChanged();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    float m_Alpha;
    bool m_Interactable;
    bool m_BlocksRaycasts;
    bool m_IgnoreParentGroups;
};

// Walking up from start: the product of the alphas of the enabled groups met, ending after a
// group that ignores its parents (whose product is returned as it is), or after stop (inclusive)
// or at the top; that product times inherited. Without start, inherited.
float ComputeCanvasGroupAlpha(Transform* start, const Transform* stop, float inherited);
}

extern MessageIdentifier kOnCanvasGroupChanged;

template<typename TransferFunction>
void UI::CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}
