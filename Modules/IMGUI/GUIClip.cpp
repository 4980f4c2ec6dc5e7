/*
 * Carries one input event through a stack of clips and a GUI matrix. BeginOnGUI records the mouse
 * in screen coordinates, and after that Push, Pop and SetMatrix change the stack or the matrix and
 * end in Apply, which derives the scale, the visible rect and the event's mouse again from the
 * recorded values. Because Apply overwrites the event's position, BeginOnGUI has to come first and
 * EndOnGUI last, to put the screen values back. On Repaint, Apply goes on to ApplyRepaint, which
 * loads the device and hands the visible rect to SetGUIClipRect. That rect is shared by every
 * GUIClipState, so the latest call decides what GetGUIClipRect returns.
 */
#include "Modules/IMGUI/GUIClip.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

// Spans -10000 to 30000 on both axes, since the last two numbers are sizes. It has to stay above
// kDefaultClip, which copies it during static initialization.
const Rectf kGUIClipDefaultRect(-10000.0f, -10000.0f, 40000.0f, 40000.0f);

namespace
{
// The scroll offset of 10000 cancels the rectangle's start at -10000, so ApplyRepaint puts GUI
// point (0, 0) in the target's top-left corner while the stack is empty.
const GUIClip kDefaultClip = {kGUIClipDefaultRect, kGUIClipDefaultRect, Vector2f(10000.0f, 10000.0f), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f)};
Rectf s_GUIClipRect(0.0f, 0.0f, 0.0f, 0.0f);
const FastPropertyName s_ClipMatrixName("vuzad_GUIClipTextureMatrix");

// The point through the full matrix, divided by w; (0, 0) when w is about 0.
Vector2f MapProjective(const Matrix4x4f& m, const Vector2f& p)
{
    // The point lies in the plane z = 0, so the matrix's third column plays no part.
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) <= 0.0000001f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(x / w, y / w);
}

// The bounding box of the rectangle's corners through the affine part of the matrix.
Rectf MapBounds(const Matrix4x4f& m, const Rectf& r)
{
    // Starts as an inside-out box, so the first corner sets all four bounds.
    float minX = std::numeric_limits<float>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (const Vector2f corner :
         {Vector2f(r.x, r.y), Vector2f(r.x + r.width, r.y), Vector2f(r.x, r.y + r.height), Vector2f(r.x + r.width, r.y + r.height)})
    {
        const Vector3f p = m.MultiplyPoint3(Vector3f(corner.x, corner.y, 0.0f));
        minX = std::min(minX, p.x), minY = std::min(minY, p.y), maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    }
    return Rectf(minX, minY, maxX - minX, maxY - minY);
}

// Left and top inclusive, right and bottom exclusive.
bool Contains(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Rectangles that merely share an edge do not overlap.
bool Overlaps(const Rectf& a, const Rectf& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Rectf Union(const Rectf& a, const Rectf& b)
{
    const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return Rectf(x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y);
}

float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
}

GUIClipState::GUIClipState()
    : m_Clips(kMemDefault)
    , m_Matrix(kMatrix4x4Identity)
    , m_InverseMatrix(kMatrix4x4Identity)
    , m_Effective(kMatrix4x4Identity)
    , m_InverseEffective(kMatrix4x4Identity)
    , m_VisibleRect(kGUIClipDefaultRect)
{
}

// The reference points into the stack's storage once a clip is pushed, so it must not be kept
// across a Push or Pop.
const GUIClip& GUIClipState::Innermost() const
{
    return m_Clips.empty() ? kDefaultClip : m_Clips.back();
}

void GUIClipState::BeginOnGUI(InputEvent& event)
{
    // Both positions must be taken before Apply runs, because Apply replaces the event's position
    // and, except for a scroll wheel, its delta.
    m_AbsoluteMousePosition = event.mousePosition;
    m_PreviousAbsoluteMousePosition = Vector2f(event.mousePosition.x - event.delta.x, event.mousePosition.y - event.delta.y);
    m_Matrix = m_InverseMatrix = m_Effective = m_InverseEffective = kMatrix4x4Identity;
    m_Clips.clear();
    Apply(event);
}

void GUIClipState::EndOnGUI(InputEvent& event)
{
    // Clips left by an Ignore or Used event stay on the stack until the next BeginOnGUI clears
    // them.
    if (event.type != InputEvent::kIgnore && event.type != InputEvent::kUsed && !m_Clips.empty())
    {
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced.");
        m_Clips.clear();
    }
    m_Scale = 1.0f;
    // The difference of the recorded positions is the delta BeginOnGUI was given, for a scroll
    // wheel too, up to float rounding.
    event.delta =
        Vector2f(m_AbsoluteMousePosition.x - m_PreviousAbsoluteMousePosition.x, m_AbsoluteMousePosition.y - m_PreviousAbsoluteMousePosition.y);
    event.mousePosition = m_AbsoluteMousePosition;
    SetGUITexturePixelSize(0.0f, 0.0f);
}

// Also gives the stack's memory back. Unlike EndOnGUI it leaves the event's mouse, the scale and
// the GUI texture pixel size as they are.
void GUIClipState::EndThroughException()
{
    m_Clips.clear();
    m_Clips.shrink_to_fit();
}

// The first clip is taken as it stands; later ones are moved into the parent's content and cut to
// its rectangle. With a parent of (10, 10, 100, 100) and no scroll, a request for (-5, 20, 30,
// 200) spans x 5 to 35 and y 30 to 230, and is cut to (10, 30, 25, 80). The 5 points lost on the
// left make scroll.x -5, which the caller sees even without reset.
void GUIClipState::Push(InputEvent& event, const Rectf& screenRect, Vector2f& scroll, const Vector2f& renderOffset, bool reset)
{
    float x0 = screenRect.x, y0 = screenRect.y;
    float x1 = screenRect.x + screenRect.width, y1 = screenRect.y + screenRect.height;
    Vector2f parentScroll(0.0f, 0.0f), parentRender(0.0f, 0.0f);
    if (!m_Clips.empty())
    {
        const GUIClip& parent = m_Clips.back();
        const Rectf& p = parent.physicalRect;
        const float dx = p.x + parent.scrollOffset.x, dy = p.y + parent.scrollOffset.y;
        x0 += dx, x1 += dx, y0 += dy, y1 += dy;
        // The part cut off on the left or top moves into the scroll offset.
        if (x0 < p.x)
        {
            scroll.x += x0 - p.x;
            x0 = p.x;
        }
        if (y0 < p.y)
        {
            scroll.y += y0 - p.y;
            y0 = p.y;
        }
        // The outer max keeps a clip that lies wholly beyond the parent's right edge at width 0
        // instead of a negative one.
        x1 = std::max(x0, std::min(x1, p.x + p.width));
        y1 = std::max(y0, std::min(y1, p.y + p.height));
        parentScroll = parent.globalScrollOffset;
        parentRender = parent.renderOffset;
    }
    float width = x1 - x0, height = y1 - y0;
    GUIClip clip;
    clip.unclippedRect = screenRect;
    if (!reset)
    {
        clip.physicalRect = Rectf(x0, y0, width, height);
        clip.scrollOffset = scroll;
        clip.renderOffset = Vector2f(renderOffset.x + parentRender.x, renderOffset.y + parentRender.y);
    }
    else
    {
        // Undoes the GUI matrix's scale inside the clip.
        const float sx = 1.0f / (m_Matrix.Get(0, 0) + 0.000001f);
        // The small term keeps a scale of 0 from dividing by zero. Shrinking happens about the
        // centre: at scale 2, a width of 100 from x 0 becomes about 50 from x 25.
        const float sy = 1.0f / (m_Matrix.Get(1, 1) + 0.000001f);
        x0 += width * (1.0f - sx) * 0.5f;
        y0 += height * (1.0f - sy) * 0.5f;
        width *= sx;
        height *= sy;
        // Replaces the caller's scroll, including any cut added above, with the matrix's
        // translation divided by its scale.
        scroll = Vector2f(m_Matrix.Get(0, 3) * sx, m_Matrix.Get(1, 3) * sy);
        clip.physicalRect = Rectf(x0, y0, width, height);
        clip.scrollOffset = scroll;
        clip.renderOffset = Vector2f(scroll.x + x0 + renderOffset.x, scroll.y + y0 + renderOffset.y);
    }
    // Parent scroll is added in both branches, whereas the parent's render offset is added only
    // without reset.
    clip.globalScrollOffset = Vector2f(clip.scrollOffset.x + parentScroll.x, clip.scrollOffset.y + parentScroll.y);
    m_Clips.push_back(clip);
    Apply(event);
}

void GUIClipState::Pop(InputEvent& event)
{
    if (m_Clips.empty())
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    // The parent's mouse coordinates come from the recorded screen position, so nested pushes and
    // pops build up no rounding error.
    m_Clips.pop_back();
    Apply(event);
}

bool GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    // Inverting into a local keeps m_Matrix and m_InverseMatrix a matching pair when the inversion
    // fails.
    Matrix4x4f inverse;
    if (!Matrix4x4f::InvertGeneral(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return false;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    Apply(event);
    return true;
}

void GUIClipState::Apply(InputEvent& event)
{
    m_Effective = m_Matrix;
    m_InverseEffective = m_InverseMatrix;
    // The mean length of the X and Y axes: scales of 2 and 4 give 3.
    m_Scale = (Length(m_Effective.GetAxisX()) + Length(m_Effective.GetAxisY())) * 0.5f;

    if (m_Clips.empty())
        m_VisibleRect = MapBounds(m_InverseEffective, kGUIClipDefaultRect);
    else
    {
        const GUIClip& c = m_Clips.back();
        const Rectf& r = c.physicalRect;
        m_VisibleRect = Rectf(-c.scrollOffset.x, -c.scrollOffset.y, r.width, r.height);
        bool sized = false;
        if (r.width > 0.00001f)
        {
            const Rectf b = MapBounds(m_InverseEffective, kGUIClipDefaultRect);
            if (b.width > 0.00001f && b.height > 0.00001f && r.height > 0.00001f)
            {
                // The visible rect is in content coordinates: the default rect, mapped back
                // through the GUI matrix, is moved there and intersected with the clip. A clip of
                // (10, 30, 25, 80) scrolled by (-5, 0) gives (5, 0, 25, 80) under the identity.
                const float x = std::max(b.x - (r.x + c.scrollOffset.x), -c.scrollOffset.x);
                const float y = std::max(b.y - (r.y + c.scrollOffset.y), -c.scrollOffset.y);
                const float xMax = std::min(b.x + b.width - (r.x + c.scrollOffset.x), r.width - c.scrollOffset.x);
                const float yMax = std::min(b.y + b.height - (r.y + c.scrollOffset.y), r.height - c.scrollOffset.y);
                m_VisibleRect = Rectf(x, y, xMax - x, yMax - y);
                sized = true;
            }
        }
        if (!sized)
            m_VisibleRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }

    // This value stays in GUI coordinates, without the clip's offsets, because the inside test
    // below compares it with physicalRect, which is in the same space.
    const Vector2f mapped = MapProjective(m_InverseEffective, m_AbsoluteMousePosition);
    Vector2f mouse = mapped;
    if (!m_Clips.empty())
    {
        const GUIClip& c = m_Clips.back();
        mouse = Vector2f(mouse.x - c.physicalRect.x - c.scrollOffset.x, mouse.y - c.physicalRect.y - c.scrollOffset.y);
    }
    event.mousePosition = mouse;

    // With no clips, the union makes the test generous: at scale 2 the visible rect is only
    // (-5000, -5000, 20000, 20000), yet a mouse anywhere in the default rect counts as inside.
    bool inside;
    if (!m_Clips.empty())
        inside = Contains(m_Clips.back().physicalRect, mapped);
    else if (!Overlaps(m_VisibleRect, kGUIClipDefaultRect))
        inside = Contains(m_VisibleRect, mapped);
    else
        inside = Contains(Union(m_VisibleRect, kGUIClipDefaultRect), mapped);
    m_MouseInside = inside ? 0xFFFFFFFFu : 0u;

    // A scroll wheel's delta is a scroll amount, not a movement, and must not be scaled. For other
    // events the clip offsets cancel out, so only the matrix changes the delta: (1, 2) becomes
    // (0.5, 1) at scale 2.
    if (event.type != InputEvent::kScrollWheel)
    {
        Vector2f previous = MapProjective(m_InverseEffective, m_PreviousAbsoluteMousePosition);
        if (!m_Clips.empty())
        {
            const GUIClip& c = m_Clips.back();
            previous = Vector2f(previous.x - c.physicalRect.x - c.scrollOffset.x, previous.y - c.physicalRect.y - c.scrollOffset.y);
        }
        event.delta = Vector2f(mouse.x - previous.x, mouse.y - previous.y);
    }
    // Comes last because ApplyRepaint reads the effective matrix and the visible rect computed
    // above.
    if (event.type == InputEvent::kRepaint)
        ApplyRepaint(event);
}

void GUIClipState::ApplyRepaint(const InputEvent& event)
{
    const GUIClip& c = Innermost();
    const Vector2f size(std::max(c.physicalRect.width, 0.0f), std::max(c.physicalRect.height, 0.0f));
    const Vector2f origin(c.physicalRect.x - c.renderOffset.x, c.physicalRect.y - c.renderOffset.y);
    Vector2f target(0.0f, 0.0f);
    if (RenderTexture* active = RenderTexture::GetActive())
        target = Vector2f(float(active->GetGLWidth()), float(active->GetGLHeight()));
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        const Rectf display = screen->GetDisplayRect(event.displayIndex);
        target = Vector2f(display.width, display.height);
    }
    SetGUITexturePixelSize(target.x, target.y);
    GfxDevice* device = GetGfxDevice();
    // An empty target would make the divisions below fail; the previous projection and clip rect
    // then stay in force.
    if (device == nullptr || target.x <= 0.0f || target.y <= 0.0f)
        return;
    const Vector3f k(size.x / target.x, size.y / target.y, 1.0f);
    const Vector2f p = MapProjective(m_Effective, origin);
    Matrix4x4f m1;
    m1.SetScale(k);
    m1.Get(0, 3) = k.x * p.x;
    m1.Get(1, 3) = k.y * p.y;
    RectInt viewport;
    viewport.width = int32_t(std::lround(target.x));
    viewport.height = int32_t(std::lround(target.y));
    device->SetViewport(viewport);
    const Vector2f scrolled = MapProjective(m_Effective, Vector2f(-c.scrollOffset.x, -c.scrollOffset.y));
    const Vector2f q(scrolled.x * k.x, scrolled.y * k.y);
    Matrix4x4f m = m1;
    m.MultiplyInPlace(m_Effective);
    const float pixelsPerPoint = GetGUIState().m_PixelsPerPoint;
    Matrix4x4f projection;
    // Passing the larger y as bottom makes y run downwards. With no clips, the identity and an
    // 800-wide target, k.x is 50 and the range starts at -500000 and is 40000 wide, so GUI x 0
    // meets the left edge and 800 the right. At 2 pixels per point the range halves and 400 meets
    // the right edge.
    projection.SetOrtho(q.x, q.x + c.physicalRect.width / pixelsPerPoint, q.y + c.physicalRect.height / pixelsPerPoint, q.y, -1.0f, 100.0f);
    projection.MultiplyInPlace(m);
    Matrix4x4f inverse;
    Matrix4x4f::InvertGeneral(projection, inverse);
    SetGUITextureMatrices(projection, inverse);
    device->SetProjectionMatrix(projection);
    // The GUI matrix is already part of the projection, so a view matrix other than the identity
    // would transform the points twice.
    device->SetViewMatrix(kMatrix4x4Identity);
    SetGUIClipRect(m_VisibleRect);
}

Matrix4x4f ComputeGUIClipTextureMatrix(const Rectf& rect)
{
    const float infinity = std::numeric_limits<float>::infinity();
    Matrix4x4f m = kMatrix4x4Identity;
    // 0.875 is the distance from 0.0625 to 0.9375. For x 10 and width 40 the scale is 0.021875 and
    // the offset -0.15625, so x 50 lands on 0.9375.
    m.Get(0, 0) = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    m.Get(1, 1) = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    m.Get(0, 3) = 0.0625f - rect.x * m.Get(0, 0);
    m.Get(1, 3) = 0.0625f - rect.y * m.Get(1, 1);
    // Gives every point a z of 1, whatever its own z.
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

void SetGUIClipRect(const Rectf& rect)
{
    Rectf pixels;
    // The matrix is built from the snapped rectangle, so GetGUIClipRect and the shaders agree. The
    // rectangle is remembered even when there is no device.
    s_GUIClipRect = SnapGUIRect(rect, pixels);
    const Matrix4x4f matrix = ComputeGUIClipTextureMatrix(s_GUIClipRect);
    if (GfxDevice* device = GetGfxDevice())
        device->SetBuiltinMatrix(kBuiltinGUIClipTextureMatrix, matrix);
    // Programs read built-in values that are not the device's own matrices from the global sheet.
    if (HasGlobalPassContext())
        GetGlobalPassContext().properties.SetMatrix(s_ClipMatrixName.index, matrix, 0);
}

// The reference follows later SetGUIClipRect calls; copy the value to keep it. It reads as all
// zeros before the first call.
const Rectf& GetGUIClipRect()
{
    return s_GUIClipRect;
}
