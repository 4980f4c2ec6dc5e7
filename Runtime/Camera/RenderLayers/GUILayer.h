#pragma once
// The camera's GUI layer: renders the legacy screen-space GUI elements in front of the camera's
// image, nearest (smallest local z) first, and finds the topmost element under a screen point.
// Elements enter and leave the global element registry through a list of pending changes, which
// every layer render applies first. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class ShaderPassContext;

// A legacy screen-space GUI element: registered with the GUI layers while enabled and active.
// Concrete elements say where they are on the screen and draw themselves.
class GUIElement : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)

    explicit GUIElement(MemLabelId label)
        : Behaviour(label)
    {
    }

    // The element's rectangle in screen pixels for a camera with that pixel rect.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;
    virtual void RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& passContext) = 0;

    void AddToManager() override;
    void RemoveFromManager() override;
};

class GUILayer : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)

    explicit GUILayer(MemLabelId label)
        : Behaviour(label)
    {
    }

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Applies the pending element changes, then renders every element whose game object's layer is
    // in the mask, by the local z of its transform, smallest first.
    void RenderGUILayer(uint32_t cullingMask, ShaderPassContext& passContext, const Rectf& cameraScreenRect);
    // The element under the screen position with the greatest local z (on equal z the smaller
    // instance ID), among those in the camera's culling mask without layer 2; null outside the
    // camera's viewport or without a camera.
    static GUIElement* HitTest(GUILayer& layer, const Vector2f& screenPosition);

    static void InitializeClass();
    static void CleanupClass();
};
