#pragma once
// The clip stack of one display's GUI state and the GUI matrix: converts the event's mouse position
// from screen coordinates into those of the innermost clip, decides whether the mouse lies in the
// visible area and, for Repaint, loads the projection that maps GUI points (origin top-left, y
// down) onto the render target and the matrix the GUI shaders clip with. Main thread.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

struct InputEvent;

// One stack entry.
struct GUIClip
{
    // In absolute GUI coordinates, clipped against the parent.
    Rectf physicalRect;
    // As requested, relative to the parent's content.
    Rectf unclippedRect;
    Vector2f scrollOffset;
    // The scroll offsets of this entry and all its parents.
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
};

// The rectangle that stands for "everything": (-10000, -10000, 40000, 40000).
extern const Rectf kGUIClipDefaultRect;

class GUIClipState
{
public:
    GUIClipState();

    // The stack emptied and every matrix identity around one OnGUI call, over the event's mouse.
    void BeginOnGUI(InputEvent& event);
    // Checks the balance (clips left for an event that is not Ignore or Used: an error and an
    // empty stack), and gives the event its screen mouse position and delta back.
    void EndOnGUI(InputEvent& event);
    // After OnGUI threw: the stack emptied without a word.
    void EndThroughException();
    // scroll is written back when reset undoes the GUI matrix's scale.
    void Push(InputEvent& event, const Rectf& screenRect, Vector2f& scroll, const Vector2f& renderOffset, bool reset);
    void Pop(InputEvent& event);
    // False (with an error, the matrix kept) for a matrix that has no inverse.
    bool SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    // Recomputes the matrices, the scale, the visible rect and the event's mouse; for Repaint also
    // the device's projection, viewport and clip matrix.
    void Apply(InputEvent& event);

    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    float GetScale() const { return m_Scale; }
    bool IsMouseInside() const { return m_MouseInside != 0; }
    size_t GetClipCount() const { return m_Clips.size(); }
    const GUIClip& GetClip(size_t index) const { return m_Clips[index]; }

private:
    // The innermost clip, or the one used while the stack is empty.
    const GUIClip& Innermost() const;
    void ApplyRepaint(const InputEvent& event);

    dynamic_array<GUIClip> m_Clips;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Matrix4x4f m_Effective;
    Matrix4x4f m_InverseEffective;
    Vector2f m_AbsoluteMousePosition{0.0f, 0.0f};
    Vector2f m_PreviousAbsoluteMousePosition{0.0f, 0.0f};
    Rectf m_VisibleRect;
    float m_Scale = 1.0f;
    uint32_t m_MouseInside = 0xFFFFFFFFu;
};

// Snaps the rectangle, remembers it as the current GUI clip rectangle and loads the shader matrix
// that maps it onto the inside of the 16 x 16 clip texture (texture coordinates 0.0625 to 0.9375).
void SetGUIClipRect(const Rectf& rect);
const Rectf& GetGUIClipRect();
// The clip matrix of a rectangle: an infinite scale on an axis of size 0 or less.
Matrix4x4f ComputeGUIClipTextureMatrix(const Rectf& rect);
