using System;
using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.UI;

namespace ScriptingTests
{
    // A layout of 5 nested levels (1, 5, 25 and 100 groups, rows and columns in turn) with 500
    // leaves, laid out by the layout rebuilder; against the same sums and placements over plain
    // arrays. The allocation check and the layout benchmark share it.
    public static class UILayoutBenchLoops
    {
        static readonly int[] s_Fanout = { 5, 5, 4, 5 };
        static RectTransform s_Root;

        // The plain form: nodes in breadth-first order, each group's children a contiguous range.
        static int[] s_FirstChild;
        static int[] s_ChildCount;
        static bool[] s_Vertical;
        static float[] s_Min, s_Preferred, s_Flexible; // per node and axis: [2 * node + axis]
        static float[] s_Size, s_Position;

        public static void SetUp()
        {
            if (s_Root != null)
                return;
            s_Root = Group("root", null, 0);
            s_Root.sizeDelta = new Vector2(4000, 3000);
            List<RectTransform> level = new List<RectTransform> { s_Root };
            for (int depth = 0; depth < s_Fanout.Length; depth++)
            {
                List<RectTransform> next = new List<RectTransform>();
                bool leaves = depth == s_Fanout.Length - 1;
                foreach (RectTransform parent in level)
                    for (int i = 0; i < s_Fanout[depth]; i++)
                        next.Add(leaves ? Leaf(parent) : Group("group", parent, depth + 1));
                level = next;
            }
            BuildPlain();
        }

        static RectTransform Group(string name, Transform parent, int depth)
        {
            GameObject go = new GameObject(name, typeof(RectTransform));
            if (parent != null)
                go.transform.SetParent(parent, false);
            HorizontalOrVerticalLayoutGroup group = depth % 2 == 0 ? (HorizontalOrVerticalLayoutGroup)go.AddComponent<VerticalLayoutGroup>()
                                                                   : go.AddComponent<HorizontalLayoutGroup>();
            group.spacing = 2;
            group.padding = new RectOffset(1, 1, 1, 1);
            return (RectTransform)go.transform;
        }

        static RectTransform Leaf(Transform parent)
        {
            GameObject go = new GameObject("leaf", typeof(RectTransform));
            go.transform.SetParent(parent, false);
            LayoutElement element = go.AddComponent<LayoutElement>();
            element.minWidth = element.minHeight = 10;
            element.preferredWidth = element.preferredHeight = 20;
            element.flexibleWidth = element.flexibleHeight = 1;
            return (RectTransform)go.transform;
        }

        static void BuildPlain()
        {
            int nodes = 1, width = 1;
            foreach (int fanout in s_Fanout)
                nodes += width *= fanout;
            s_FirstChild = new int[nodes];
            s_ChildCount = new int[nodes];
            s_Vertical = new bool[nodes];
            s_Min = new float[2 * nodes];
            s_Preferred = new float[2 * nodes];
            s_Flexible = new float[2 * nodes];
            s_Size = new float[2 * nodes];
            s_Position = new float[2 * nodes];
            int start = 0, count = 1, nextFree = 1;
            for (int depth = 0; depth < s_Fanout.Length; depth++)
            {
                for (int n = start; n < start + count; n++)
                {
                    s_FirstChild[n] = nextFree;
                    s_ChildCount[n] = s_Fanout[depth];
                    s_Vertical[n] = depth % 2 == 0;
                    nextFree += s_Fanout[depth];
                }
                start += count;
                count *= s_Fanout[depth];
            }
            for (int n = start; n < nodes; n++)
                for (int axis = 0; axis < 2; axis++)
                {
                    s_Min[2 * n + axis] = 10;
                    s_Preferred[2 * n + axis] = 20;
                    s_Flexible[2 * n + axis] = 1;
                }
            s_Size[0] = 4000;
            s_Size[1] = 3000;
        }

        public static int LayoutPasses(int passes)
        {
            for (int i = 0; i < passes; i++)
                LayoutRebuilder.RebuildLayoutNow(s_Root);
            return passes;
        }

        public static int PlainPasses(int passes)
        {
            for (int i = 0; i < passes; i++)
                for (int axis = 0; axis < 2; axis++)
                {
                    for (int n = s_FirstChild.Length - 1; n >= 0; n--)
                        if (s_ChildCount[n] > 0)
                            PlainTotals(n, axis);
                    for (int n = 0; n < s_FirstChild.Length; n++)
                        if (s_ChildCount[n] > 0)
                            PlainPlace(n, axis);
                }
            return passes;
        }

        const float kSpacing = 2, kPadding = 2;

        static void PlainTotals(int n, int axis)
        {
            bool across = s_Vertical[n] ^ (axis == 1);
            float min = kPadding, preferred = kPadding, flexible = 0;
            for (int c = s_FirstChild[n]; c < s_FirstChild[n] + s_ChildCount[n]; c++)
            {
                float childMin = s_Min[2 * c + axis], childPreferred = Math.Max(childMin, s_Preferred[2 * c + axis]);
                float childFlexible = Math.Max(s_Flexible[2 * c + axis], 1.0f);
                if (across)
                {
                    min = Math.Max(childMin + kPadding, min);
                    preferred = Math.Max(childPreferred + kPadding, preferred);
                    flexible = Math.Max(childFlexible, flexible);
                }
                else
                {
                    min += childMin + kSpacing;
                    preferred += childPreferred + kSpacing;
                    flexible += childFlexible;
                }
            }
            if (!across)
            {
                min -= kSpacing;
                preferred -= kSpacing;
            }
            s_Min[2 * n + axis] = min;
            s_Preferred[2 * n + axis] = Math.Max(min, preferred);
            s_Flexible[2 * n + axis] = flexible;
        }

        static void PlainPlace(int n, int axis)
        {
            bool across = s_Vertical[n] ^ (axis == 1);
            float size = s_Size[2 * n + axis];
            float total = s_Preferred[2 * n + axis], totalMin = s_Min[2 * n + axis], totalFlexible = s_Flexible[2 * n + axis];
            float surplus = size - total;
            float multiplier = surplus > 0 && totalFlexible > 0 ? surplus / totalFlexible : 0;
            float lerp = totalMin == total ? 0 : Mathf.Clamp((size - totalMin) / (total - totalMin), 0.0f, 1.0f);
            float pos = kPadding / 2;
            for (int c = s_FirstChild[n]; c < s_FirstChild[n] + s_ChildCount[n]; c++)
            {
                float childMin = s_Min[2 * c + axis], childPreferred = Math.Max(childMin, s_Preferred[2 * c + axis]);
                float childFlexible = Math.Max(s_Flexible[2 * c + axis], 1.0f);
                if (across)
                {
                    float required = Mathf.Clamp(size - kPadding, childMin, size);
                    s_Size[2 * c + axis] = required;
                    s_Position[2 * c + axis] = kPadding / 2;
                }
                else
                {
                    float childSize = Mathf.Lerp(childMin, childPreferred, lerp) + childFlexible * multiplier;
                    s_Size[2 * c + axis] = childSize;
                    s_Position[2 * c + axis] = pos;
                    pos += childSize + kSpacing;
                }
            }
        }

        // Bytes allocated by 20 layout passes after 20 passes of warm-up.
        public static long AllocatedAfterWarmUp()
        {
            SetUp();
            LayoutPasses(20);
            long before = GC.GetAllocatedBytesForCurrentThread();
            LayoutPasses(20);
            return GC.GetAllocatedBytesForCurrentThread() - before;
        }

        // The first leaf's rect after a pass, to two places: "<width>x<height>".
        public static string FirstLeaf()
        {
            SetUp();
            LayoutPasses(1);
            Transform t = s_Root;
            while (t.childCount > 0)
                t = t.GetChild(0);
            Rect r = ((RectTransform)t).rect;
            return Math.Round(r.width, 2) + "x" + Math.Round(r.height, 2);
        }
    }
}
