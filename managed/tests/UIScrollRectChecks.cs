using System.Text;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    // Opens the frame step and the boxes, which the engine and the component keep to themselves.
    public class ProbeScrollRect : ScrollRect
    {
        public void Tick() { LateUpdate(); }
        public Bounds ContentBox { get { UpdateBounds(); return m_ContentBounds; } }
    }

    // A 200 × 200 scroll rect on a root canvas with a viewport filling it and a content hanging
    // from the viewport's top, as wide as the view; frames are advanced between calls and each
    // call that steps a frame sends the scroll rect its LateUpdate.
    public static class UIScrollRectChecks
    {
        static GameObject s_Root;
        static ProbeScrollRect s_Scroll;
        static RectTransform s_Viewport;
        static RectTransform s_Content;
        static Scrollbar s_Bar;

        public static void CleanUp()
        {
            if (s_Root != null)
                Object.DestroyImmediate(s_Root);
            s_Root = null;
        }

        static float P(string text)
        {
            return float.Parse(text, System.Globalization.CultureInfo.InvariantCulture);
        }

        static string F(float value)
        {
            return value.ToString("0.###");
        }

        static RectTransform Fill(string name, Transform parent)
        {
            RectTransform rect = (RectTransform)UIGraphicChecks.Element(name, parent, Vector2.zero, Vector2.zero).transform;
            rect.anchorMin = Vector2.zero;
            rect.anchorMax = Vector2.one;
            rect.pivot = new Vector2(0.5f, 0.5f);
            rect.anchoredPosition = Vector2.zero;
            rect.sizeDelta = Vector2.zero;
            return rect;
        }

        // "movement" is a ScrollMovement name; the content is contentHeight tall.
        public static void Make(string movement, string contentHeight)
        {
            CleanUp();
            Canvas canvas = UIGraphicChecks.RootCanvas();
            s_Root = canvas.gameObject;
            GameObject go = UIGraphicChecks.Element("scroll", canvas.transform, new Vector2(-100, -100), new Vector2(200, 200));
            s_Viewport = Fill("viewport", go.transform);
            s_Viewport.pivot = new Vector2(0, 1);
            s_Content = Fill("content", s_Viewport);
            s_Content.anchorMin = new Vector2(0, 1);
            s_Content.pivot = new Vector2(0, 1);
            s_Content.sizeDelta = new Vector2(0, P(contentHeight));
            s_Scroll = go.AddComponent<ProbeScrollRect>();
            s_Scroll.content = s_Content;
            s_Scroll.viewport = s_Viewport;
            s_Scroll.horizontal = false;
            s_Scroll.movementType = (ScrollMovement)System.Enum.Parse(typeof(ScrollMovement), movement);
            Canvas.UpdateCanvasesNow();
        }

        static string Y()
        {
            return F(s_Content.anchoredPosition.y);
        }

        // Both normalized positions of content that fits, at rest and moved down by 10; the
        // content box grown to the view away from the top pivot.
        public static string Fitting()
        {
            StringBuilder sb = new StringBuilder();
            sb.Append(F(s_Scroll.horizontalNormalizedPosition)).Append(' ').Append(F(s_Scroll.verticalNormalizedPosition)).Append(' ');
            Bounds box = s_Scroll.ContentBox;
            sb.Append(F(box.size.y)).Append(' ').Append(F(box.max.y - s_Viewport.rect.yMax)).Append('|');
            s_Content.anchoredPosition = new Vector2(0, -10);
            sb.Append(F(s_Scroll.horizontalNormalizedPosition)).Append(' ').Append(F(s_Scroll.verticalNormalizedPosition));
            return sb.ToString();
        }

        static PointerEventData Pointer(Vector2 position)
        {
            return new PointerEventData(null) { button = PointerEventData.InputButton.Left, position = position };
        }

        // A left-button drag from (0, 0) by dy, begun and ended; answers the content's position.
        public static string Drag(string dy)
        {
            s_Scroll.OnInitializePotentialDrag(Pointer(Vector2.zero));
            s_Scroll.OnBeginDrag(Pointer(Vector2.zero));
            s_Scroll.OnDrag(Pointer(new Vector2(0, P(dy))));
            s_Scroll.OnEndDrag(Pointer(new Vector2(0, P(dy))));
            return Y();
        }

        // One wheel step of the given vertical delta (the wheel's down is positive).
        public static string Wheel(string dy)
        {
            s_Scroll.OnScroll(new PointerEventData(null) { scrollDelta = new Vector2(0, P(dy)) });
            return Y();
        }

        // Sends the frame's LateUpdate; answers the position and the vertical velocity.
        public static string Tick()
        {
            s_Scroll.Tick();
            return Y() + " " + F(s_Scroll.velocity.y);
        }

        public static void SetVelocity(string vy)
        {
            s_Scroll.velocity = new Vector2(0, P(vy));
        }

        // The vertical normalized position written as it reads, then as 0; the velocity after each.
        public static string WriteNormalized()
        {
            s_Scroll.velocity = new Vector2(0, 50);
            s_Scroll.verticalNormalizedPosition = s_Scroll.verticalNormalizedPosition;
            StringBuilder sb = new StringBuilder(F(s_Scroll.velocity.y)).Append(' ').Append(Y()).Append('|');
            s_Scroll.verticalNormalizedPosition = 0;
            sb.Append(F(s_Scroll.velocity.y)).Append(' ').Append(Y());
            return sb.ToString();
        }

        // A 20-wide vertical scrollbar on the scroll rect's right, hiding itself and expanding the
        // view, 5 from it; the content is contentHeight tall.
        public static void MakeWithBar(string contentHeight)
        {
            Make("Elastic", contentHeight);
            RectTransform barRect = (RectTransform)UIGraphicChecks.Element("bar", s_Scroll.transform, Vector2.zero, Vector2.zero).transform;
            barRect.anchorMin = new Vector2(1, 0);
            barRect.anchorMax = new Vector2(1, 1);
            barRect.pivot = new Vector2(1, 1);
            barRect.anchoredPosition = Vector2.zero;
            barRect.sizeDelta = new Vector2(20, 0);
            RectTransform handle = Fill("handle", Fill("sliding area", barRect));
            s_Bar = barRect.gameObject.AddComponent<Scrollbar>();
            s_Bar.handleRect = handle;
            s_Bar.direction = ScrollbarDirection.BottomToTop;
            s_Scroll.verticalScrollbar = s_Bar;
            s_Scroll.verticalScrollbarVisibility = ScrollbarVisibility.AutoHideAndExpandViewport;
            s_Scroll.verticalScrollbarSpacing = 5;
            Canvas.UpdateCanvasesNow();
            s_Scroll.Tick();
        }

        // The view's width and size delta, whether the bar shows, and its size.
        public static string View()
        {
            return F(s_Viewport.rect.width) + " " + F(s_Viewport.sizeDelta.x) + " " + s_Bar.gameObject.activeSelf + " " + F(s_Bar.size);
        }
    }
}
