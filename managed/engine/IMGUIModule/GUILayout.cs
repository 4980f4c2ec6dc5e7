using System;
using System.Collections;
using System.Collections.Generic;
using System.Text;

namespace VuzadEngine
{
    // One size or stretch instruction for an automatically laid-out control.
    public sealed class GUILayoutOption
    {
        internal enum Type
        {
            fixedWidth = 0,
            fixedHeight = 1,
            minWidth = 2,
            maxWidth = 3,
            minHeight = 4,
            maxHeight = 5,
            stretchWidth = 6,
            stretchHeight = 7,
            alignStart = 8,
            alignMiddle = 9,
            alignEnd = 10,
            alignJustify = 11,
            equalSize = 12,
            spacing = 13,
        }

        internal Type type;
        internal object value;

        internal GUILayoutOption(Type type, object value)
        {
            this.type = type;
            this.value = value;
        }
    }

    // Automatic layout: controls without rectangles, placed in vertical and horizontal groups.
    public class GUILayout
    {
        public static void Label(string text, params GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.TempContent(text);
            GUIStyle style = GUI.skin.label;
            GUI.Label(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static bool Button(string text, params GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.TempContent(text);
            GUIStyle style = GUI.skin.button;
            return GUI.Button(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static void BeginHorizontal(params GUILayoutOption[] options)
        {
            BeginHorizontal(GUIContent.none, GUIStyle.none, options);
        }

        public static void BeginHorizontal(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUILayoutGroup group = GUILayoutUtility.BeginLayoutGroup(style, options, typeof(GUILayoutGroup));
            group.isVertical = false;
            if (style != GUIStyle.none || content != GUIContent.none)
                GUI.Box(group.rect, content, style);
        }

        public static void EndHorizontal()
        {
            GUILayoutUtility.EndLayoutGroup();
        }

        public static GUILayoutOption Width(float width)
        {
            return new GUILayoutOption(GUILayoutOption.Type.fixedWidth, width);
        }

        public static GUILayoutOption Height(float height)
        {
            return new GUILayoutOption(GUILayoutOption.Type.fixedHeight, height);
        }
    }

    // The layout driver. On the Layout event every call records an entry in the selected cache's
    // tree and gets a placeholder; when the callback returns the tree is measured and placed; the
    // events that follow fetch the entries' rectangles in the same order.
    public partial class GUILayoutUtility
    {
        internal sealed class LayoutCache
        {
            internal GUILayoutGroup topLevel = new GUILayoutGroup();
            internal Stack layoutGroups = new Stack();
            internal GUILayoutGroup windows = new GUILayoutGroup();

            internal LayoutCache()
            {
                layoutGroups.Push(topLevel);
            }
        }

        static readonly Dictionary<int, LayoutCache> s_StoredLayouts = new Dictionary<int, LayoutCache>();
        static readonly Dictionary<int, LayoutCache> s_StoredWindows = new Dictionary<int, LayoutCache>();
        internal static readonly LayoutCache current = new LayoutCache();
        internal static readonly Rect kDummyRect = new Rect(0, 0, 1, 1);

        internal static Rect GetWindowRect(int windowID)
        {
            Rect rect;
            Internal_GetWindowRect_Injected(windowID, out rect);
            return rect;
        }

        internal static void MoveWindow(int windowID, Rect r)
        {
            Internal_MoveWindow_Injected(windowID, ref r);
        }

        // The cache of the instance (or window), made on first use; current takes its references.
        internal static LayoutCache SelectIDList(int instanceID, bool isWindow)
        {
            Dictionary<int, LayoutCache> store = isWindow ? s_StoredWindows : s_StoredLayouts;
            LayoutCache cache;
            if (!store.TryGetValue(instanceID, out cache))
            {
                cache = new LayoutCache();
                store[instanceID] = cache;
            }
            current.topLevel = cache.topLevel;
            current.layoutGroups = cache.layoutGroups;
            current.windows = cache.windows;
            return cache;
        }

        internal static void Begin(int instanceID)
        {
            LayoutCache cache = SelectIDList(instanceID, false);
            if (Event.current.type == EventType.Layout)
                StartTree(cache);
            else
                TakeTree(cache);
        }

        internal static void BeginWindow(int windowID, GUIStyle style, GUILayoutOption[] options)
        {
            LayoutCache cache = SelectIDList(windowID, true);
            if (Event.current.type == EventType.Layout)
            {
                StartTree(cache);
                current.topLevel.style = style;
                current.topLevel.windowId = windowID;
                if (options != null)
                    current.topLevel.ApplyOptions(options);
            }
            else
            {
                TakeTree(cache);
            }
        }

        // A new tree for the Layout event, in both the cache and current.
        static void StartTree(LayoutCache cache)
        {
            current.topLevel = cache.topLevel = new GUILayoutGroup();
            current.layoutGroups.Clear();
            current.layoutGroups.Push(current.topLevel);
            current.windows = cache.windows = new GUILayoutGroup();
        }

        // The tree the last Layout event built.
        static void TakeTree(LayoutCache cache)
        {
            current.topLevel = cache.topLevel;
            current.layoutGroups = cache.layoutGroups;
            current.windows = cache.windows;
        }

        internal static void Layout()
        {
            GUILayoutGroup top = current.topLevel;
            if (top.windowId == -1)
            {
                top.CalcWidth();
                top.SetHorizontal(0, Math.Min(Screen.width / GUIUtility.pixelsPerPoint, top.maxWidth));
                top.CalcHeight();
                top.SetVertical(0, Math.Min(Screen.height / GUIUtility.pixelsPerPoint, top.maxHeight));
            }
            else
            {
                LayoutSingleGroup(top);
            }
            LayoutFreeGroup(current.windows);
        }

        internal static void LayoutFullScreen()
        {
            GUILayoutGroup top = current.topLevel;
            if (top == null)
            {
                Debug.LogError("GUILayout: there is no top-level group to lay out over the full screen");
                return;
            }
            top.CalcWidth();
            top.SetHorizontal(0, Screen.width / GUIUtility.pixelsPerPoint);
            top.CalcHeight();
            top.SetVertical(0, Screen.height / GUIUtility.pixelsPerPoint);
            LayoutFreeGroup(current.windows);
        }

        internal static void LayoutFreeGroup(GUILayoutGroup toplevel)
        {
            foreach (GUILayoutEntry entry in toplevel.entries)
                LayoutSingleGroup((GUILayoutGroup)entry);
            toplevel.ResetCursor();
        }

        // A group placed where it stands, its new size kept within its previous bounds.
        static void LayoutSingleGroup(GUILayoutGroup group)
        {
            float minWidth = group.minWidth, maxWidth = group.maxWidth;
            group.CalcWidth();
            group.SetHorizontal(group.rect.x, Clamp(group.maxWidth, minWidth, maxWidth));
            float minHeight = group.minHeight, maxHeight = group.maxHeight;
            group.CalcHeight();
            group.SetVertical(group.rect.y, Clamp(group.maxHeight, minHeight, maxHeight));
        }

        // The lower bound first: below the minimum gives the minimum, else above the maximum the maximum.
        internal static float Clamp(float value, float min, float max)
        {
            if (value < min)
                return min;
            return value > max ? max : value;
        }

        internal static GUILayoutGroup CreateGUILayoutGroupInstanceOfType(Type layoutType)
        {
            if (!typeof(GUILayoutGroup).IsAssignableFrom(layoutType))
                throw new ArgumentException("A layout group is made of GUILayoutGroup or a class derived from it, not " + layoutType);
            return (GUILayoutGroup)Activator.CreateInstance(layoutType);
        }

        internal static GUILayoutGroup BeginLayoutGroup(GUIStyle style, GUILayoutOption[] options, Type layoutType)
        {
            GUILayoutGroup group;
            EventType type = Event.current.type;
            if (type == EventType.Layout || type == EventType.Used)
            {
                group = CreateGUILayoutGroupInstanceOfType(layoutType);
                group.style = style;
                if (options != null)
                    group.ApplyOptions(options);
                current.topLevel.Add(group);
            }
            else
            {
                group = current.topLevel.GetNext() as GUILayoutGroup;
                if (group == null)
                    throw new ArgumentException("GUILayout: Mismatched LayoutGroup." + type);
                group.ResetCursor();
            }
            current.layoutGroups.Push(group);
            current.topLevel = group;
            return group;
        }

        internal static void EndLayoutGroup()
        {
            if (current.layoutGroups.Count == 0)
            {
                Debug.LogError("EndLayoutGroup: BeginLayoutGroup must be called first.");
                return;
            }
            current.layoutGroups.Pop();
            current.topLevel = current.layoutGroups.Count > 0 ? (GUILayoutGroup)current.layoutGroups.Peek() : new GUILayoutGroup();
        }

        public static Rect GetRect(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUIUtility.CheckInsideGUI();
            switch (Event.current.type)
            {
                case EventType.Used:
                    return kDummyRect;
                case EventType.Layout:
                    if (HeightDependsOnWidth(style))
                    {
                        current.topLevel.Add(new GUIWrappedTextEntry(style, content, options));
                    }
                    else
                    {
                        Vector2 constraints = new Vector2(0, 0);
                        if (options != null)
                            foreach (GUILayoutOption option in options)
                            {
                                if (option.type == GUILayoutOption.Type.maxWidth)
                                    constraints.x = (float)option.value;
                                else if (option.type == GUILayoutOption.Type.maxHeight)
                                    constraints.y = (float)option.value;
                            }
                        Vector2 size = style.CalcSizeWithConstraints(content, constraints);
                        size.x = (float)Math.Ceiling(size.x);
                        size.y = (float)Math.Ceiling(size.y);
                        current.topLevel.Add(new GUILayoutEntry(size.x, size.x, size.y, size.y, style, options));
                    }
                    return kDummyRect;
                default:
                    return current.topLevel.GetNext().rect;
            }
        }

        // A word-wrapped style of no fixed height whose content is not its image alone.
        static bool HeightDependsOnWidth(GUIStyle style)
        {
            return style.fixedHeight == 0 && style.wordWrap && style.imagePosition != ImagePosition.ImageOnly;
        }
    }

    // One laid-out item: its size bounds, its placed rectangle and how much it stretches.
    internal class GUILayoutEntry
    {
        public float minWidth;
        public float maxWidth;
        public float minHeight;
        public float maxHeight;
        public Rect rect = new Rect(0, 0, 0, 0);
        public int stretchWidth;
        public int stretchHeight;
        GUIStyle m_Style = GUIStyle.none;

        internal static int indent;

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            if (style == null)
                style = GUIStyle.none;
            this.style = style;
        }

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, GUILayoutOption[] options)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            this.style = style;
            ApplyOptions(options);
        }

        public GUIStyle style
        {
            get { return m_Style; }
            set
            {
                m_Style = value;
                ApplyStyleSettings(value);
            }
        }

        public virtual int marginLeft { get { return style.margin.left; } }
        public virtual int marginRight { get { return style.margin.right; } }
        public virtual int marginTop { get { return style.margin.top; } }
        public virtual int marginBottom { get { return style.margin.bottom; } }
        public int marginHorizontal { get { return marginLeft + marginRight; } }
        public int marginVertical { get { return marginBottom + marginTop; } }

        public virtual void CalcWidth()
        {
        }

        public virtual void CalcHeight()
        {
        }

        public virtual void SetHorizontal(float x, float width)
        {
            rect.x = x;
            rect.width = width;
        }

        public virtual void SetVertical(float y, float height)
        {
            rect.y = y;
            rect.height = height;
        }

        protected virtual void ApplyStyleSettings(GUIStyle style)
        {
            stretchWidth = style.fixedWidth == 0 && style.stretchWidth ? 1 : 0;
            stretchHeight = style.fixedHeight == 0 && style.stretchHeight ? 1 : 0;
            m_Style = style;
        }

        public virtual void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            foreach (GUILayoutOption option in options)
            {
                switch (option.type)
                {
                    case GUILayoutOption.Type.fixedWidth:
                        minWidth = maxWidth = (float)option.value;
                        stretchWidth = 0;
                        break;
                    case GUILayoutOption.Type.fixedHeight:
                        minHeight = maxHeight = (float)option.value;
                        stretchHeight = 0;
                        break;
                    case GUILayoutOption.Type.minWidth:
                        minWidth = (float)option.value;
                        if (maxWidth < minWidth)
                            maxWidth = minWidth;
                        break;
                    case GUILayoutOption.Type.maxWidth:
                        maxWidth = (float)option.value;
                        if (minWidth > maxWidth)
                            minWidth = maxWidth;
                        stretchWidth = 0;
                        break;
                    case GUILayoutOption.Type.minHeight:
                        minHeight = (float)option.value;
                        if (maxHeight < minHeight)
                            maxHeight = minHeight;
                        break;
                    case GUILayoutOption.Type.maxHeight:
                        maxHeight = (float)option.value;
                        if (minHeight > maxHeight)
                            minHeight = maxHeight;
                        stretchHeight = 0;
                        break;
                    case GUILayoutOption.Type.stretchWidth:
                        stretchWidth = (int)option.value;
                        break;
                    case GUILayoutOption.Type.stretchHeight:
                        stretchHeight = (int)option.value;
                        break;
                }
            }
            if (maxWidth != 0 && maxWidth < minWidth)
                maxWidth = minWidth;
            if (maxHeight != 0 && maxHeight < minHeight)
                maxHeight = minHeight;
        }

        protected static string Stretch(int stretch)
        {
            return stretch != 0 ? "+" : "";
        }

        public override string ToString()
        {
            return new string(' ', indent) + (style != null ? style.name : "<no style>") + " " + GetType() + " [" + rect.x + " - " + (rect.x + rect.width) +
                   ", " + rect.y + " - " + (rect.y + rect.height) + "] w: " + minWidth + "-" + maxWidth + Stretch(stretchWidth) + " h: " + minHeight + "-" + maxHeight +
                   Stretch(stretchHeight);
        }
    }

    // An entry whose height follows the width the horizontal pass gives it (word-wrapped text).
    internal sealed class GUIWrappedTextEntry : GUILayoutEntry
    {
        readonly GUIContent m_Content;
        readonly float m_ForcedMinHeight;
        readonly float m_ForcedMaxHeight;

        public GUIWrappedTextEntry(GUIStyle style, GUIContent content, GUILayoutOption[] options) : base(0, 0, 0, 0, style)
        {
            m_Content = new GUIContent(content);
            ApplyOptions(options);
            m_ForcedMinHeight = minHeight;
            m_ForcedMaxHeight = maxHeight;
        }

        public override void CalcWidth()
        {
            if (minWidth != 0 && maxWidth != 0)
                return;
            float measuredMin, measuredMax;
            style.CalcMinMaxWidth(m_Content, out measuredMin, out measuredMax);
            if (minWidth == 0)
                minWidth = (float)Math.Ceiling(measuredMin);
            if (maxWidth == 0)
                maxWidth = (float)Math.Ceiling(measuredMax);
        }

        public override void CalcHeight()
        {
            if (m_ForcedMinHeight != 0 && m_ForcedMaxHeight != 0)
                return;
            float height = style.CalcHeight(m_Content, rect.width);
            minHeight = m_ForcedMinHeight != 0 ? m_ForcedMinHeight : height;
            maxHeight = m_ForcedMaxHeight != 0 ? m_ForcedMaxHeight : height;
        }
    }

    // A row or column of entries. The measuring passes fill the child sums from the entries; the
    // placing passes hand each entry its part of the group's span.
    internal class GUILayoutGroup : GUILayoutEntry
    {
        public List<GUILayoutEntry> entries = new List<GUILayoutEntry>();
        public bool isVertical = true;
        public float spacing;
        public int windowId = -1;
        public int cursor;
        protected int stretchCountX = 100;
        protected int stretchCountY = 100;
        bool m_HeightOptionGiven;
        bool m_WidthOptionGiven;
        protected float childMinWidth = 100;
        protected float childMaxWidth = 100;
        protected float childMinHeight = 100;
        protected float childMaxHeight = 100;
        int m_MarginLeft;
        int m_MarginRight;
        int m_MarginTop;
        int m_MarginBottom;

        public GUILayoutGroup() : base(0, 0, 0, 0, GUIStyle.none)
        {
        }

        public override int marginLeft { get { return m_MarginLeft; } }
        public override int marginRight { get { return m_MarginRight; } }
        public override int marginTop { get { return m_MarginTop; } }
        public override int marginBottom { get { return m_MarginBottom; } }

        public override void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            base.ApplyOptions(options);
            foreach (GUILayoutOption option in options)
            {
                switch (option.type)
                {
                    case GUILayoutOption.Type.fixedWidth:
                    case GUILayoutOption.Type.minWidth:
                    case GUILayoutOption.Type.maxWidth:
                        m_WidthOptionGiven = true;
                        break;
                    case GUILayoutOption.Type.fixedHeight:
                    case GUILayoutOption.Type.minHeight:
                    case GUILayoutOption.Type.maxHeight:
                        m_HeightOptionGiven = true;
                        break;
                    case GUILayoutOption.Type.spacing:
                        spacing = (int)option.value;
                        break;
                }
            }
        }

        protected override void ApplyStyleSettings(GUIStyle style)
        {
            base.ApplyStyleSettings(style);
            RectOffset margin = style.margin;
            m_MarginLeft = margin.left;
            m_MarginRight = margin.right;
            m_MarginTop = margin.top;
            m_MarginBottom = margin.bottom;
        }

        public void ResetCursor()
        {
            cursor = 0;
        }

        public GUILayoutEntry GetNext()
        {
            if (cursor < entries.Count)
                return entries[cursor++];
            throw new ArgumentException("Getting control " + cursor + "'s position in a group with only " + entries.Count + " controls when doing " +
                                        Event.current.rawType + "\nAborting");
        }

        public void Add(GUILayoutEntry entry)
        {
            entries.Add(entry);
        }

        public override void CalcWidth()
        {
            if (entries.Count == 0)
            {
                maxWidth = minWidth = style.padding.horizontal;
                return;
            }
            int left = 0, right = 0;
            childMinWidth = 0;
            childMaxWidth = 0;
            stretchCountX = 0;
            bool first = true;
            if (isVertical)
            {
                foreach (GUILayoutEntry entry in entries)
                {
                    entry.CalcWidth();
                    if (first)
                    {
                        left = entry.marginLeft;
                        right = entry.marginRight;
                        first = false;
                    }
                    else
                    {
                        left = Math.Min(entry.marginLeft, left);
                        right = Math.Min(entry.marginRight, right);
                    }
                    childMinWidth = Math.Max(entry.minWidth + entry.marginHorizontal, childMinWidth);
                    childMaxWidth = Math.Max(entry.maxWidth + entry.marginHorizontal, childMaxWidth);
                    stretchCountX += entry.stretchWidth;
                }
                childMinWidth -= left + right;
                childMaxWidth -= left + right;
            }
            else
            {
                int lastMargin = 0;
                foreach (GUILayoutEntry entry in entries)
                {
                    entry.CalcWidth();
                    int gap = first ? 0 : Math.Max(lastMargin, entry.marginLeft);
                    first = false;
                    childMinWidth += entry.minWidth + spacing + gap;
                    childMaxWidth += entry.maxWidth + spacing + gap;
                    lastMargin = entry.marginRight;
                    stretchCountX += entry.stretchWidth;
                }
                childMinWidth -= spacing;
                childMaxWidth -= spacing;
                left = entries[0].marginLeft;
                right = lastMargin;
            }
            float padLeft, padRight;
            if (style == GUIStyle.none && !m_HeightOptionGiven)
            {
                m_MarginLeft = left;
                m_MarginRight = right;
                padLeft = padRight = 0;
            }
            else
            {
                padLeft = Math.Max(style.padding.left, left);
                padRight = Math.Max(style.padding.right, right);
            }
            minWidth = Math.Max(minWidth, childMinWidth + padLeft + padRight);
            if (maxWidth == 0)
            {
                stretchWidth += stretchCountX + (style.stretchWidth ? 1 : 0);
                maxWidth = childMaxWidth + padLeft + padRight;
            }
            else
            {
                stretchWidth = 0;
            }
            maxWidth = Math.Max(maxWidth, minWidth);
            if (style.fixedWidth != 0)
            {
                maxWidth = minWidth = style.fixedWidth;
                stretchWidth = 0;
            }
        }

        public override void SetHorizontal(float x, float width)
        {
            base.SetHorizontal(x, width);
            if (isVertical)
            {
                if (style != GUIStyle.none)
                {
                    RectOffset padding = style.padding;
                    foreach (GUILayoutEntry entry in entries)
                    {
                        float l = Math.Max(entry.marginLeft, padding.left);
                        float r = Math.Max(entry.marginRight, padding.right);
                        float childWidth = width - r - l;
                        entry.SetHorizontal(x + l, entry.stretchWidth != 0 ? childWidth : GUILayoutUtility.Clamp(childWidth, entry.minWidth, entry.maxWidth));
                    }
                }
                else
                {
                    float baseX = x - marginLeft;
                    float baseWidth = width + marginHorizontal;
                    foreach (GUILayoutEntry entry in entries)
                    {
                        float childWidth = baseWidth - entry.marginHorizontal;
                        entry.SetHorizontal(baseX + entry.marginLeft,
                                            entry.stretchWidth != 0 ? childWidth : GUILayoutUtility.Clamp(childWidth, entry.minWidth, entry.maxWidth));
                    }
                }
                return;
            }
            if (style != GUIStyle.none)
            {
                float l = style.padding.left, r = style.padding.right;
                if (entries.Count != 0)
                {
                    l = Math.Max(l, entries[0].marginLeft);
                    r = Math.Max(r, entries[entries.Count - 1].marginRight);
                }
                x += l;
                width -= l + r;
            }
            float available = width - spacing * (entries.Count - 1);
            float t = 0;
            if (childMinWidth != childMaxWidth)
                t = Clamp01((available - childMinWidth) / (childMaxWidth - childMinWidth));
            float extra = 0;
            if (available > childMaxWidth && stretchCountX > 0)
                extra = (available - childMaxWidth) / stretchCountX;
            int lastMargin = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in entries)
            {
                float w = Lerp(entry.minWidth, entry.maxWidth, t) + extra * entry.stretchWidth;
                if (!first)
                    x += Math.Max(lastMargin, entry.marginLeft);
                first = false;
                entry.SetHorizontal(Round(x), Round(w));
                lastMargin = entry.marginRight;
                x += w + spacing;
            }
        }

        public override void CalcHeight()
        {
            if (entries.Count == 0)
            {
                maxHeight = minHeight = style.padding.top + style.padding.bottom;
                return;
            }
            int top = 0, bottom = 0;
            childMinHeight = 0;
            childMaxHeight = 0;
            stretchCountY = 0;
            bool first = true;
            if (isVertical)
            {
                int lastMargin = 0;
                foreach (GUILayoutEntry entry in entries)
                {
                    entry.CalcHeight();
                    int gap = first ? 0 : Math.Max(lastMargin, entry.marginTop);
                    first = false;
                    childMinHeight += entry.minHeight + spacing + gap;
                    childMaxHeight += entry.maxHeight + spacing + gap;
                    lastMargin = entry.marginBottom;
                    stretchCountY += entry.stretchHeight;
                }
                childMinHeight -= spacing;
                childMaxHeight -= spacing;
                top = entries[0].marginTop;
                bottom = lastMargin;
            }
            else
            {
                foreach (GUILayoutEntry entry in entries)
                {
                    entry.CalcHeight();
                    if (first)
                    {
                        top = entry.marginTop;
                        bottom = entry.marginBottom;
                        first = false;
                    }
                    else
                    {
                        top = Math.Min(entry.marginTop, top);
                        bottom = Math.Min(entry.marginBottom, bottom);
                    }
                    childMinHeight = Math.Max(entry.minHeight, childMinHeight);
                    childMaxHeight = Math.Max(entry.maxHeight, childMaxHeight);
                    stretchCountY += entry.stretchHeight;
                }
            }
            float padTop, padBottom;
            if (style == GUIStyle.none && !m_WidthOptionGiven)
            {
                m_MarginTop = top;
                m_MarginBottom = bottom;
                padTop = padBottom = 0;
            }
            else
            {
                padTop = Math.Max(style.padding.top, top);
                padBottom = Math.Max(style.padding.bottom, bottom);
            }
            minHeight = Math.Max(minHeight, childMinHeight + padTop + padBottom);
            if (maxHeight == 0)
            {
                stretchHeight += stretchCountY + (style.stretchHeight ? 1 : 0);
                maxHeight = childMaxHeight + padTop + padBottom;
            }
            else
            {
                stretchHeight = 0;
            }
            maxHeight = Math.Max(maxHeight, minHeight);
            if (style.fixedHeight != 0)
            {
                maxHeight = minHeight = style.fixedHeight;
                stretchHeight = 0;
            }
        }

        public override void SetVertical(float y, float height)
        {
            base.SetVertical(y, height);
            if (entries.Count == 0)
                return;
            if (!isVertical)
            {
                if (style != GUIStyle.none)
                {
                    RectOffset padding = style.padding;
                    foreach (GUILayoutEntry entry in entries)
                    {
                        float t = Math.Max(entry.marginTop, padding.top);
                        float b = Math.Max(entry.marginBottom, padding.bottom);
                        float childHeight = height - t - b;
                        entry.SetVertical(y + t, entry.stretchHeight != 0 ? childHeight : GUILayoutUtility.Clamp(childHeight, entry.minHeight, entry.maxHeight));
                    }
                }
                else
                {
                    float baseY = y - marginTop;
                    float baseHeight = height + marginVertical;
                    foreach (GUILayoutEntry entry in entries)
                    {
                        float childHeight = baseHeight - entry.marginVertical;
                        entry.SetVertical(baseY + entry.marginTop,
                                          entry.stretchHeight != 0 ? childHeight : GUILayoutUtility.Clamp(childHeight, entry.minHeight, entry.maxHeight));
                    }
                }
                return;
            }
            if (style != GUIStyle.none)
            {
                float top = Math.Max(style.padding.top, entries[0].marginTop);
                float bottom = Math.Max(style.padding.bottom, entries[entries.Count - 1].marginBottom);
                y += top;
                height -= top + bottom;
            }
            float available = height - spacing * (entries.Count - 1);
            float lerp = 0;
            if (childMinHeight != childMaxHeight)
                lerp = Clamp01((available - childMinHeight) / (childMaxHeight - childMinHeight));
            float extra = 0;
            if (available > childMaxHeight && stretchCountY > 0)
                extra = (available - childMaxHeight) / stretchCountY;
            int lastMargin = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in entries)
            {
                float h = Lerp(entry.minHeight, entry.maxHeight, lerp) + extra * entry.stretchHeight;
                if (!first)
                    y += Math.Max(lastMargin, entry.marginTop);
                first = false;
                entry.SetVertical(Round(y), Round(h));
                lastMargin = entry.marginBottom;
                y += h + spacing;
            }
        }

        // To the nearest whole number, halves to the even neighbour.
        internal static float Round(float value)
        {
            return (float)Math.Round(value, MidpointRounding.ToEven);
        }

        static float Lerp(float a, float b, float t)
        {
            return a + (b - a) * t;
        }

        static float Clamp01(float value)
        {
            return value < 0 ? 0 : value > 1 ? 1 : value;
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder(base.ToString());
            text.Append(" childMinHeight ").Append(childMinHeight);
            indent += 4;
            foreach (GUILayoutEntry entry in entries)
                text.Append('\n').Append(entry);
            indent -= 4;
            return text.ToString();
        }
    }

    // A group that can scroll: it measures its contents and keeps a client span of its own, with
    // room for the scrollbars it needs. Made and styled by callers outside the engine's controls.
    internal sealed class GUIScrollGroup : GUILayoutGroup
    {
        public float calcMinWidth;
        public float calcMaxWidth;
        public float calcMinHeight;
        public float calcMaxHeight;
        public float clientWidth;
        public float clientHeight;
        public bool allowHorizontalScroll = true;
        public bool allowVerticalScroll = true;
        public bool needsHorizontalScrollbar;
#pragma warning disable 0649
        public bool needsVerticalScrollbar;
        public GUIStyle horizontalScrollbar;
        public GUIStyle verticalScrollbar;
#pragma warning restore 0649

        // The least span a scrolling axis asks for when its contents are wider.
        const float kScrollMinimum = 32;

        public override void CalcWidth()
        {
            float keptMin = minWidth, keptMax = maxWidth;
            if (allowHorizontalScroll)
            {
                minWidth = 0;
                maxWidth = 0;
            }
            base.CalcWidth();
            calcMinWidth = minWidth;
            calcMaxWidth = maxWidth;
            if (!allowHorizontalScroll)
                return;
            if (keptMin != 0)
                minWidth = keptMin;
            else if (minWidth > kScrollMinimum)
                minWidth = kScrollMinimum;
            if (keptMax != 0)
            {
                maxWidth = keptMax;
                stretchWidth = 0;
            }
        }

        public override void SetHorizontal(float x, float width)
        {
            float client = width;
            if (needsVerticalScrollbar)
                client -= verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
            if (allowHorizontalScroll && client < calcMinWidth)
            {
                needsHorizontalScrollbar = true;
                minWidth = calcMinWidth;
                maxWidth = calcMaxWidth;
                base.SetHorizontal(x, calcMinWidth);
                rect.width = width;
                clientWidth = calcMinWidth;
                return;
            }
            needsHorizontalScrollbar = false;
            if (allowHorizontalScroll)
            {
                minWidth = calcMinWidth;
                maxWidth = calcMaxWidth;
            }
            base.SetHorizontal(x, client);
            rect.width = width;
            clientWidth = client;
        }

        public override void CalcHeight()
        {
            float keptMin = minHeight, keptMax = maxHeight;
            if (allowVerticalScroll)
            {
                minHeight = 0;
                maxHeight = 0;
            }
            base.CalcHeight();
            calcMinHeight = minHeight;
            calcMaxHeight = maxHeight;
            if (needsHorizontalScrollbar)
            {
                float scrollbar = horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                minHeight += scrollbar;
                maxHeight += scrollbar;
            }
            if (!allowVerticalScroll)
                return;
            if (keptMin != 0)
                minHeight = keptMin;
            else if (minHeight > kScrollMinimum)
                minHeight = kScrollMinimum;
            if (keptMax != 0)
            {
                maxHeight = keptMax;
                stretchHeight = 0;
            }
        }

        public override void SetVertical(float y, float height)
        {
            float client = height;
            if (needsHorizontalScrollbar)
                client -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
            if (allowVerticalScroll && client < calcMinHeight)
            {
                if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
                {
                    clientWidth = Math.Max(rect.width - verticalScrollbar.fixedWidth - verticalScrollbar.margin.left, calcMinWidth);
                    float keptWidth = rect.width;
                    base.SetHorizontal(rect.x, clientWidth);
                    base.CalcHeight();
                    rect.width = keptWidth;
                }
                float keptMin = minHeight, keptMax = maxHeight;
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
                base.SetVertical(y, calcMinHeight);
                minHeight = keptMin;
                maxHeight = keptMax;
                rect.height = height;
                clientHeight = calcMinHeight;
                return;
            }
            if (allowVerticalScroll)
            {
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
            }
            base.SetVertical(y, client);
            rect.height = height;
            clientHeight = client;
        }
    }
}
