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

        // The bounds, stretch, margins, measuring and placing along an axis (0 across the screen,
        // 1 down it).
        internal float MinSize(int axis)
        {
            return axis == 0 ? minWidth : minHeight;
        }

        internal float MaxSize(int axis)
        {
            return axis == 0 ? maxWidth : maxHeight;
        }

        internal void SetBounds(int axis, float min, float max)
        {
            if (axis == 0)
            {
                minWidth = min;
                maxWidth = max;
            }
            else
            {
                minHeight = min;
                maxHeight = max;
            }
        }

        internal int Stretch(int axis)
        {
            return axis == 0 ? stretchWidth : stretchHeight;
        }

        internal void SetStretch(int axis, int stretch)
        {
            if (axis == 0)
                stretchWidth = stretch;
            else
                stretchHeight = stretch;
        }

        internal bool StyleStretches(int axis)
        {
            return axis == 0 ? style.stretchWidth : style.stretchHeight;
        }

        internal int MarginStart(int axis)
        {
            return axis == 0 ? marginLeft : marginTop;
        }

        internal int MarginEnd(int axis)
        {
            return axis == 0 ? marginRight : marginBottom;
        }

        internal void Measure(int axis)
        {
            if (axis == 0)
                CalcWidth();
            else
                CalcHeight();
        }

        internal void Place(int axis, float position, float size)
        {
            if (axis == 0)
                SetHorizontal(position, size);
            else
                SetVertical(position, size);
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
                int axis = AxisOf(option.type);
                switch (option.type)
                {
                    case GUILayoutOption.Type.fixedWidth:
                    case GUILayoutOption.Type.fixedHeight:
                        SetBounds(axis, (float)option.value, (float)option.value);
                        SetStretch(axis, 0);
                        break;
                    case GUILayoutOption.Type.minWidth:
                    case GUILayoutOption.Type.minHeight:
                        SetBounds(axis, (float)option.value, Math.Max(MaxSize(axis), (float)option.value));
                        break;
                    case GUILayoutOption.Type.maxWidth:
                    case GUILayoutOption.Type.maxHeight:
                        SetBounds(axis, Math.Min(MinSize(axis), (float)option.value), (float)option.value);
                        SetStretch(axis, 0);
                        break;
                    case GUILayoutOption.Type.stretchWidth:
                    case GUILayoutOption.Type.stretchHeight:
                        SetStretch(axis, (int)option.value);
                        break;
                }
            }
            for (int axis = 0; axis < 2; ++axis)
                if (MaxSize(axis) != 0 && MaxSize(axis) < MinSize(axis))
                    SetBounds(axis, MinSize(axis), MinSize(axis));
        }

        // The axis a size or stretch option is about: 0 for the widths, 1 for the heights.
        static int AxisOf(GUILayoutOption.Type type)
        {
            switch (type)
            {
                case GUILayoutOption.Type.fixedWidth:
                case GUILayoutOption.Type.minWidth:
                case GUILayoutOption.Type.maxWidth:
                case GUILayoutOption.Type.stretchWidth:
                    return 0;
                default:
                    return 1;
            }
        }

        protected static string StretchMark(int stretch)
        {
            return stretch != 0 ? "+" : "";
        }

        public override string ToString()
        {
            return new string(' ', indent) + (style != null ? style.name : "<no style>") + " " + GetType() + " [" + rect.x + " - " + (rect.x + rect.width) +
                   ", " + rect.y + " - " + (rect.y + rect.height) + "] w: " + minWidth + "-" + maxWidth + StretchMark(stretchWidth) + " h: " + minHeight + "-" + maxHeight +
                   StretchMark(stretchHeight);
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

    // A row or column of entries. Each axis is measured and placed the same way: along the group's
    // own direction the entries' sizes add up and the span is shared out, across it the largest
    // entry counts and each entry gets the whole span. Axis 0 runs across the screen, axis 1 down.
    internal class GUILayoutGroup : GUILayoutEntry
    {
        public List<GUILayoutEntry> entries = new List<GUILayoutEntry>();
        public bool isVertical = true;
        public float spacing;
        public int windowId = -1;
        public int cursor;
        // Per axis: the entries' stretch total, whether a size option was given, the children's
        // summed or largest bounds, and the group's own margins at the start and the end.
        protected readonly int[] stretchCount = {100, 100};
        readonly bool[] m_OptionGiven = {false, false};
        protected readonly float[] childMin = {100, 100};
        protected readonly float[] childMax = {100, 100};
        readonly int[] m_MarginStart = {0, 0};
        readonly int[] m_MarginEnd = {0, 0};

        public GUILayoutGroup() : base(0, 0, 0, 0, GUIStyle.none)
        {
        }

        public override int marginLeft { get { return m_MarginStart[0]; } }
        public override int marginRight { get { return m_MarginEnd[0]; } }
        public override int marginTop { get { return m_MarginStart[1]; } }
        public override int marginBottom { get { return m_MarginEnd[1]; } }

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
                        m_OptionGiven[0] = true;
                        break;
                    case GUILayoutOption.Type.fixedHeight:
                    case GUILayoutOption.Type.minHeight:
                    case GUILayoutOption.Type.maxHeight:
                        m_OptionGiven[1] = true;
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
            m_MarginStart[0] = margin.left;
            m_MarginEnd[0] = margin.right;
            m_MarginStart[1] = margin.top;
            m_MarginEnd[1] = margin.bottom;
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
            MeasureAxis(0);
        }

        public override void CalcHeight()
        {
            MeasureAxis(1);
        }

        public override void SetHorizontal(float x, float width)
        {
            base.SetHorizontal(x, width);
            PlaceAxis(0, x, width);
        }

        public override void SetVertical(float y, float height)
        {
            base.SetVertical(y, height);
            PlaceAxis(1, y, height);
        }

        bool RunsAlong(int axis)
        {
            return isVertical == (axis == 1);
        }

        static int PaddingStart(RectOffset padding, int axis)
        {
            return axis == 0 ? padding.left : padding.top;
        }

        static int PaddingEnd(RectOffset padding, int axis)
        {
            return axis == 0 ? padding.right : padding.bottom;
        }

        // The children's bounds, then the group's own from them, its padding and its style. Across
        // the screen the largest entry counts with its margins; down the screen without them.
        void MeasureAxis(int axis)
        {
            RectOffset padding = style.padding;
            if (entries.Count == 0)
            {
                float padded = PaddingStart(padding, axis) + PaddingEnd(padding, axis);
                SetBounds(axis, padded, padded);
                return;
            }
            int start = 0, end = 0;
            childMin[axis] = 0;
            childMax[axis] = 0;
            stretchCount[axis] = 0;
            bool first = true;
            if (RunsAlong(axis))
            {
                int lastMargin = 0;
                foreach (GUILayoutEntry entry in entries)
                {
                    entry.Measure(axis);
                    int gap = first ? 0 : Math.Max(lastMargin, entry.MarginStart(axis));
                    first = false;
                    childMin[axis] += entry.MinSize(axis) + spacing + gap;
                    childMax[axis] += entry.MaxSize(axis) + spacing + gap;
                    lastMargin = entry.MarginEnd(axis);
                    stretchCount[axis] += entry.Stretch(axis);
                }
                childMin[axis] -= spacing;
                childMax[axis] -= spacing;
                start = entries[0].MarginStart(axis);
                end = lastMargin;
            }
            else
            {
                bool withMargins = axis == 0;
                foreach (GUILayoutEntry entry in entries)
                {
                    entry.Measure(axis);
                    start = first ? entry.MarginStart(axis) : Math.Min(entry.MarginStart(axis), start);
                    end = first ? entry.MarginEnd(axis) : Math.Min(entry.MarginEnd(axis), end);
                    first = false;
                    int margins = withMargins ? entry.MarginStart(axis) + entry.MarginEnd(axis) : 0;
                    childMin[axis] = Math.Max(entry.MinSize(axis) + margins, childMin[axis]);
                    childMax[axis] = Math.Max(entry.MaxSize(axis) + margins, childMax[axis]);
                    stretchCount[axis] += entry.Stretch(axis);
                }
                if (withMargins)
                {
                    childMin[axis] -= start + end;
                    childMax[axis] -= start + end;
                }
            }
            float padStart, padEnd;
            // A plain group without a size option on the other axis takes its children's margins
            // as its own.
            if (style == GUIStyle.none && !m_OptionGiven[1 - axis])
            {
                m_MarginStart[axis] = start;
                m_MarginEnd[axis] = end;
                padStart = padEnd = 0;
            }
            else
            {
                padStart = Math.Max(PaddingStart(padding, axis), start);
                padEnd = Math.Max(PaddingEnd(padding, axis), end);
            }
            float min = Math.Max(MinSize(axis), childMin[axis] + padStart + padEnd);
            float max = MaxSize(axis);
            int stretch = Stretch(axis);
            if (max == 0)
            {
                stretch += stretchCount[axis] + (StyleStretches(axis) ? 1 : 0);
                max = childMax[axis] + padStart + padEnd;
            }
            else
            {
                stretch = 0;
            }
            max = Math.Max(max, min);
            float fixedSize = axis == 0 ? style.fixedWidth : style.fixedHeight;
            if (fixedSize != 0)
            {
                min = max = fixedSize;
                stretch = 0;
            }
            SetBounds(axis, min, max);
            SetStretch(axis, stretch);
        }

        // Along the group the span less padding and spacing is shared out between the entries'
        // bounds (and beyond their maxima to the stretching ones), positions and sizes rounded;
        // across it every entry gets the span within its padding or margins.
        void PlaceAxis(int axis, float position, float size)
        {
            if (entries.Count == 0)
                return;
            RectOffset padding = style.padding;
            if (!RunsAlong(axis))
            {
                float basePosition = position, baseSize = size;
                if (style == GUIStyle.none)
                {
                    basePosition -= MarginStart(axis);
                    baseSize += MarginStart(axis) + MarginEnd(axis);
                }
                foreach (GUILayoutEntry entry in entries)
                {
                    float start = entry.MarginStart(axis), end = entry.MarginEnd(axis);
                    if (style != GUIStyle.none)
                    {
                        start = Math.Max(start, PaddingStart(padding, axis));
                        end = Math.Max(end, PaddingEnd(padding, axis));
                    }
                    float childSize = baseSize - start - end;
                    entry.Place(axis, basePosition + start,
                                entry.Stretch(axis) != 0 ? childSize : GUILayoutUtility.Clamp(childSize, entry.MinSize(axis), entry.MaxSize(axis)));
                }
                return;
            }
            if (style != GUIStyle.none)
            {
                float start = Math.Max(PaddingStart(padding, axis), entries[0].MarginStart(axis));
                float end = Math.Max(PaddingEnd(padding, axis), entries[entries.Count - 1].MarginEnd(axis));
                position += start;
                size -= start + end;
            }
            float available = size - spacing * (entries.Count - 1);
            float t = 0;
            if (childMin[axis] != childMax[axis])
                t = Clamp01((available - childMin[axis]) / (childMax[axis] - childMin[axis]));
            float extra = 0;
            if (available > childMax[axis] && stretchCount[axis] > 0)
                extra = (available - childMax[axis]) / stretchCount[axis];
            int lastMargin = 0;
            bool first = true;
            foreach (GUILayoutEntry entry in entries)
            {
                float entrySize = Lerp(entry.MinSize(axis), entry.MaxSize(axis), t) + extra * entry.Stretch(axis);
                if (!first)
                    position += Math.Max(lastMargin, entry.MarginStart(axis));
                first = false;
                entry.Place(axis, Round(position), Round(entrySize));
                lastMargin = entry.MarginEnd(axis);
                position += entrySize + spacing;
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
            text.Append(" childMinHeight ").Append(childMin[1]);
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
            MeasureScrolling(0, allowHorizontalScroll, 0, out calcMinWidth, out calcMaxWidth);
        }

        // The contents' bounds kept as the calc values; a scrolling axis then asks for its kept
        // bounds, or for at most the scroll minimum. The height makes room for a horizontal
        // scrollbar that is needed.
        void MeasureScrolling(int axis, bool allowScroll, float scrollbar, out float calcMin, out float calcMax)
        {
            float keptMin = MinSize(axis), keptMax = MaxSize(axis);
            if (allowScroll)
                SetBounds(axis, 0, 0);
            if (axis == 0)
                base.CalcWidth();
            else
                base.CalcHeight();
            calcMin = MinSize(axis);
            calcMax = MaxSize(axis);
            SetBounds(axis, MinSize(axis) + scrollbar, MaxSize(axis) + scrollbar);
            if (!allowScroll)
                return;
            float min = keptMin != 0 ? keptMin : Math.Min(MinSize(axis), kScrollMinimum);
            float max = MaxSize(axis);
            if (keptMax != 0)
            {
                max = keptMax;
                SetStretch(axis, 0);
            }
            SetBounds(axis, min, max);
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
            float scrollbar = needsHorizontalScrollbar ? horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top : 0;
            MeasureScrolling(1, allowVerticalScroll, scrollbar, out calcMinHeight, out calcMaxHeight);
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
