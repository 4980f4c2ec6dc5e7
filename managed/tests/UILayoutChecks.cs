using System;
using System.Text;
using VuzadEngine;
using VuzadEngine.UI;
using VuzadSafeArea;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    // The layout groups, the fitters, the canvas scaler and the safe-area fitters over real rect
    // transforms. Places are read as the left and top edges of a child in its group's rect.
    public static class UILayoutChecks
    {
        static RectTransform Rect(string name, Transform parent, float width, float height)
        {
            GameObject go = new GameObject(name, typeof(RectTransform));
            RectTransform rect = (RectTransform)go.transform;
            if (parent != null)
                rect.SetParent(parent, false);
            rect.sizeDelta = new Vector2(width, height);
            return rect;
        }

        static LayoutElement Sized(string name, Transform parent, float min, float preferred, float flexible)
        {
            LayoutElement element = Rect(name, parent, 0, 0).gameObject.AddComponent<LayoutElement>();
            element.minWidth = element.minHeight = min;
            element.preferredWidth = element.preferredHeight = preferred;
            element.flexibleWidth = element.flexibleHeight = flexible;
            return element;
        }

        static float Left(RectTransform child)
        {
            return child.anchoredPosition.x - child.rect.width * child.pivot.x;
        }

        static float Top(RectTransform child)
        {
            return -child.anchoredPosition.y - child.rect.height * (1 - child.pivot.y);
        }

        static string Widths(RectTransform group)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < group.childCount; i++)
            {
                RectTransform child = (RectTransform)group.GetChild(i);
                text.Append(i > 0 ? " " : "").Append(child.rect.width).Append('@').Append(Left(child));
            }
            return text.ToString();
        }

        static string Cells(GridLayoutGroup grid)
        {
            StringBuilder text = new StringBuilder();
            RectTransform rect = (RectTransform)grid.transform;
            for (int i = 0; i < rect.childCount; i++)
            {
                RectTransform child = (RectTransform)rect.GetChild(i);
                text.Append('(').Append(Left(child) / grid.cellSize.x).Append(',').Append(Top(child) / grid.cellSize.y).Append(')');
            }
            return text.ToString();
        }

        // A row 300 wide, padding 10 + 10, spacing 5, two children min 50 / preferred 100 /
        // flexible 0: "<totals>|<top left>|<centred>|<175 wide>|<expanding>|<a column's width pass>".
        public static string RowsAndColumns()
        {
            RectTransform row = Rect("row", null, 300, 50);
            HorizontalLayoutGroup group = row.gameObject.AddComponent<HorizontalLayoutGroup>();
            group.padding = new RectOffset(10, 10, 0, 0);
            group.spacing = 5;
            group.expandChildWidth = false;
            Sized("a", row, 50, 100, 0);
            Sized("b", row, 50, 100, 0);
            LayoutRebuilder.RebuildLayoutNow(row);
            string answer = group.minWidth + " " + group.preferredWidth + "|" + Widths(row);
            group.childAlignment = TextAnchor.UpperCenter;
            LayoutRebuilder.RebuildLayoutNow(row);
            answer += "|" + Widths(row);
            group.childAlignment = TextAnchor.UpperLeft;
            row.sizeDelta = new Vector2(175, 50);
            LayoutRebuilder.RebuildLayoutNow(row);
            answer += "|" + Widths(row);
            row.sizeDelta = new Vector2(300, 50);
            group.expandChildWidth = true;
            LayoutRebuilder.RebuildLayoutNow(row);
            answer += "|" + Widths(row);

            RectTransform column = Rect("column", null, 300, 500);
            VerticalLayoutGroup vertical = column.gameObject.AddComponent<VerticalLayoutGroup>();
            vertical.padding = new RectOffset(10, 10, 0, 0);
            vertical.expandChildWidth = false;
            Sized("c", column, 50, 100, 0);
            Sized("d", column, 50, 100, 1);
            LayoutRebuilder.RebuildLayoutNow(column);
            answer += "|" + Widths(column);
            Object.DestroyImmediate(row.gameObject);
            Object.DestroyImmediate(column.gameObject);
            return answer;
        }

        // Free 250 x 400 with 5 cells of 100: "<totals>|<cells>|<fixed 3 columns from the bottom
        // right, child 0>|<constraint 0 stored as>"
        public static string Grids()
        {
            RectTransform rect = Rect("grid", null, 250, 400);
            GridLayoutGroup grid = rect.gameObject.AddComponent<GridLayoutGroup>();
            for (int i = 0; i < 5; i++)
                Rect("cell", rect, 10, 10);
            LayoutRebuilder.RebuildLayoutNow(rect);
            string answer = grid.minWidth + " " + grid.preferredWidth + " " + grid.preferredHeight + " " + grid.flexibleWidth + "|" + Cells(grid);
            rect.sizeDelta = new Vector2(300, 300);
            for (int i = 0; i < 2; i++)
                Rect("cell", rect, 10, 10);
            grid.countConstraint = GridLayoutGroup.GridConstraint.FixedColumns;
            grid.constraintCount = 3;
            grid.startCorner = GridLayoutGroup.GridCorner.BottomRight;
            LayoutRebuilder.RebuildLayoutNow(rect);
            string cells = Cells(grid);
            answer += "|" + cells.Substring(0, cells.IndexOf(')') + 1) + " " + grid.preferredHeight;
            grid.constraintCount = 0;
            answer += "|" + grid.constraintCount;
            Object.DestroyImmediate(rect.gameObject);
            return answer;
        }

        // Children left out (ignoring by an enabled or a disabled element, inactive) keep their
        // rects; "<left-out rects>|<the taking-part child>"
        public static string LeftOutChildren()
        {
            RectTransform row = Rect("row", null, 300, 50);
            row.gameObject.AddComponent<HorizontalLayoutGroup>();
            LayoutElement ignored = Sized("ignored", row, 50, 100, 0);
            ignored.ignoreLayout = true;
            LayoutElement disabled = Sized("disabled", row, 50, 100, 0);
            disabled.ignoreLayout = true;
            disabled.enabled = false;
            RectTransform inactive = Rect("inactive", row, 7, 7);
            inactive.gameObject.SetActive(false);
            Sized("taking part", row, 50, 100, 0);
            RectTransform[] leftOut = { (RectTransform)ignored.transform, (RectTransform)disabled.transform, inactive };
            foreach (RectTransform rect in leftOut)
            {
                rect.anchorMin = rect.anchorMax = new Vector2(0.5f, 0.5f);
                rect.anchoredPosition = new Vector2(3, 4);
                rect.sizeDelta = new Vector2(7, 7);
            }
            LayoutRebuilder.RebuildLayoutNow(row);
            StringBuilder text = new StringBuilder();
            foreach (RectTransform rect in leftOut)
                text.Append(rect.anchorMin.x).Append(' ').Append(rect.anchoredPosition.x).Append(',').Append(rect.anchoredPosition.y).Append(' ')
                    .Append(rect.sizeDelta.x).Append(';');
            RectTransform taking = (RectTransform)row.GetChild(3);
            text.Append('|').Append(taking.rect.width).Append('@').Append(Left(taking));
            Object.DestroyImmediate(row.gameObject);
            return text.ToString();
        }

        // A column of rows: one pass sizes the inner rows from their children and places their
        // children inside the sizes the outer column gave them. "<row sizes>|<leaves of row 0>"
        public static string NestedGroups()
        {
            RectTransform column = Rect("column", null, 500, 400);
            VerticalLayoutGroup outer = column.gameObject.AddComponent<VerticalLayoutGroup>();
            outer.expandChildWidth = outer.expandChildHeight = false;
            outer.spacing = 10;
            for (int r = 0; r < 2; r++)
            {
                RectTransform row = Rect("row", column, 0, 0);
                HorizontalLayoutGroup inner = row.gameObject.AddComponent<HorizontalLayoutGroup>();
                inner.expandChildWidth = inner.expandChildHeight = false;
                for (int c = 0; c < 2 + r; c++)
                    Sized("leaf", row, 0, 100 + 10 * r, 0);
            }
            LayoutRebuilder.RebuildLayoutNow(column);
            StringBuilder text = new StringBuilder();
            for (int r = 0; r < 2; r++)
            {
                RectTransform row = (RectTransform)column.GetChild(r);
                text.Append(r > 0 ? " " : "").Append(row.rect.width).Append('x').Append(row.rect.height).Append('@').Append(Top(row));
            }
            text.Append('|').Append(Widths((RectTransform)column.GetChild(0)));
            Object.DestroyImmediate(column.gameObject);
            return text.ToString();
        }

        // Whether a relayout was asked for is seen from the next frame: it puts back a child's
        // width changed by hand. Same values (NaN again, -0 for 0) ask nothing, a new value does.
        public static string SettersRequestRelayoutOnChange()
        {
            RectTransform row = Rect("row", null, 300, 50);
            HorizontalLayoutGroup group = row.gameObject.AddComponent<HorizontalLayoutGroup>();
            RectTransform child = (RectTransform)Sized("child", row, 50, 100, 0).transform;
            Canvas.UpdateCanvasesNow();
            StringBuilder text = new StringBuilder();
            Action<string, Action> probe = (name, change) =>
            {
                child.sizeDelta = new Vector2(1, child.sizeDelta.y);
                change();
                Canvas.UpdateCanvasesNow();
                text.Append(name).Append(child.sizeDelta.x != 1 ? ":relayout " : ":none ");
            };
            probe("same", () => group.spacing = 0);
            probe("negativeZero", () => group.spacing = -0.0f);
            probe("new", () => group.spacing = float.NaN);
            probe("nanAgain", () => group.spacing = float.NaN);
            probe("padding", () => group.padding = group.padding);
            probe("alignment", () => group.childAlignment = TextAnchor.MiddleCenter);
            group.enabled = false;
            Canvas.UpdateCanvasesNow();
            probe("disabled", () => group.spacing = 4);
            text.Append(group.spacing);
            Object.DestroyImmediate(row.gameObject);
            return text.ToString().TrimEnd();
        }

        // A child added to or removed from a group is placed by the next frame's pass:
        // "<one child>|<two>|<one again>"
        public static string ChildrenChanged()
        {
            RectTransform row = Rect("row", null, 300, 50);
            row.gameObject.AddComponent<HorizontalLayoutGroup>();
            Rect("a", row, 10, 10);
            Canvas.UpdateCanvasesNow();
            string answer = Widths(row);
            RectTransform added = Rect("b", row, 10, 10);
            Canvas.UpdateCanvasesNow();
            answer += "|" + Widths(row);
            added.SetParent(null, false);
            Object.DestroyImmediate(added.gameObject);
            ((RectTransform)row.GetChild(0)).sizeDelta = new Vector2(1, 1);
            Canvas.UpdateCanvasesNow();
            answer += "|" + Widths(row);
            Object.DestroyImmediate(row.gameObject);
            return answer;
        }

        static string Size(RectTransform rect)
        {
            return rect.rect.width + "x" + rect.rect.height;
        }

        // "<fit in 400 x 100>|<envelope>|<height controls width>|<parent not a rect>"
        public static string AspectRatios()
        {
            RectTransform parent = Rect("parent", null, 400, 100);
            RectTransform rect = Rect("fitted", parent, 10, 10);
            AspectRatioFitter fitter = rect.gameObject.AddComponent<AspectRatioFitter>();
            fitter.aspectRatio = 2;
            fitter.aspectMode = AspectRatioFitter.AspectMode.FitInParent;
            string answer = Size(rect);
            fitter.aspectMode = AspectRatioFitter.AspectMode.EnvelopeParent;
            answer += "|" + Size(rect);
            RectTransform free = Rect("free", null, 70, 300);
            AspectRatioFitter byHeight = free.gameObject.AddComponent<AspectRatioFitter>();
            byHeight.aspectRatio = 0.5f;
            byHeight.aspectMode = AspectRatioFitter.AspectMode.HeightControlsWidth;
            answer += "|" + Size(free);
            GameObject plain = new GameObject("plain");
            RectTransform underPlain = Rect("under plain", plain.transform, 10, 10);
            AspectRatioFitter orphan = underPlain.gameObject.AddComponent<AspectRatioFitter>();
            orphan.aspectMode = AspectRatioFitter.AspectMode.FitInParent;
            answer += "|" + Size(underPlain);
            Object.DestroyImmediate(parent.gameObject);
            Object.DestroyImmediate(free.gameObject);
            Object.DestroyImmediate(plain);
            return answer;
        }

        static string TakeLayout()
        {
            string text = TestLayoutGroup.s_Log.ToString().TrimEnd();
            TestLayoutGroup.s_Log.Length = 0;
            return text;
        }

        // Under a recording group, whose sweeps show each request that climbed to it:
        // "<unconstrained rebuild>|<preferred width>|<same mode again>|<disabled fitter's setter>"
        public static string ContentSizes()
        {
            RectTransform top = Rect("top", null, 500, 500);
            top.gameObject.AddComponent<TestLayoutGroup>();
            RectTransform rect = Rect("content", top, 33, 44);
            LayoutElement element = rect.gameObject.AddComponent<LayoutElement>();
            element.preferredWidth = 120;
            element.minHeight = 60;
            ContentSizeFitter fitter = rect.gameObject.AddComponent<ContentSizeFitter>();
            Canvas.UpdateCanvasesNow();
            TakeLayout();
            LayoutRebuilder.RebuildLayoutNow(rect);
            string answer = Size(rect);
            fitter.horizontalFit = ContentSizeFitter.FitMode.PreferredSize;
            fitter.verticalFit = ContentSizeFitter.FitMode.MinSize;
            Canvas.UpdateCanvasesNow();
            answer += "|" + Size(rect) + " " + TakeLayout();
            fitter.horizontalFit = ContentSizeFitter.FitMode.PreferredSize;
            Canvas.UpdateCanvasesNow();
            answer += "|" + TakeLayout();
            fitter.enabled = false;
            Canvas.UpdateCanvasesNow();
            TakeLayout();
            fitter.horizontalFit = ContentSizeFitter.FitMode.MinSize;
            Canvas.UpdateCanvasesNow();
            answer += "|" + fitter.horizontalFit + ":" + TakeLayout();
            Object.DestroyImmediate(top.gameObject);
            return answer;
        }

        // The scaler's per-frame message.
        static void Tick(CanvasScaler scaler)
        {
            typeof(CanvasScaler).GetMethod("Update", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic).Invoke(scaler, null);
        }

        // A world-space canvas takes the dynamic pixels per unit whatever the mode: "<written>
        // <after disabling>"
        public static string WorldSpaceScaling(Canvas root)
        {
            CanvasScaler scaler = root.gameObject.AddComponent<CanvasScaler>();
            scaler.scaleMode = CanvasScaler.ScaleMode.ScaleWithScreenSize;
            scaler.dynamicPixelsPerUnit = 3;
            Tick(scaler);
            string answer = root.scaleFactor.ToString();
            Object.DestroyImmediate(scaler);
            return answer + " " + root.scaleFactor;
        }

        // The screen is the test's (1600 x 600, DPI 0). "<match 0, 1, 0.5>|<2:0.5 match 0.5, expand, shrink>|
        // <physical>|<disabled>|<nested>|<setters>"
        public static string Scaling(Canvas root, Canvas nested)
        {
            CanvasScaler scaler = root.gameObject.AddComponent<CanvasScaler>();
            scaler.scaleMode = CanvasScaler.ScaleMode.ScaleWithScreenSize;
            StringBuilder text = new StringBuilder();
            float[] matches = { 0, 1, 0.5f };
            foreach (float match in matches)
            {
                scaler.matchWidthOrHeight = match;
                Tick(scaler);
                text.Append(root.scaleFactor == Mathf.Sqrt(2) ? "sqrt2" : root.scaleFactor.ToString()).Append(' ');
            }
            // Twice as wide and half as high as the reference, as 1600 x 300 is to 800 x 600.
            scaler.referenceResolution = new Vector2(800, 1200);
            Tick(scaler);
            text.Append(root.scaleFactor).Append(' ');
            scaler.screenMatchMode = CanvasScaler.ScreenMatchMode.Expand;
            Tick(scaler);
            text.Append(root.scaleFactor).Append(' ');
            scaler.screenMatchMode = CanvasScaler.ScreenMatchMode.Shrink;
            Tick(scaler);
            text.Append(root.scaleFactor).Append('|');
            scaler.scaleMode = CanvasScaler.ScaleMode.ConstantPhysicalSize;
            Tick(scaler);
            text.Append(root.scaleFactor == 96.0f / 72.0f).Append(' ').Append(root.referencePixelsPerUnit).Append('|');
            scaler.scaleMode = CanvasScaler.ScaleMode.ConstantPixelSize;
            scaler.scaleFactor = 2;
            Tick(scaler);
            text.Append(root.scaleFactor).Append(' ');
            scaler.enabled = false;
            text.Append(root.scaleFactor).Append(' ').Append(root.referencePixelsPerUnit).Append('|');
            CanvasScaler nestedScaler = nested.gameObject.AddComponent<CanvasScaler>();
            nestedScaler.scaleFactor = 5;
            Tick(nestedScaler);
            nestedScaler.enabled = false;
            text.Append(root.scaleFactor).Append('|');
            scaler.scaleFactor = 0;
            scaler.defaultSpriteDpi = 0;
            scaler.referenceResolution = new Vector2(0, -0.000001f);
            text.Append(scaler.scaleFactor).Append(' ').Append(scaler.defaultSpriteDpi).Append(' ')
                .Append(scaler.referenceResolution.x).Append(',').Append(scaler.referenceResolution.y);
            Object.DestroyImmediate(scaler);
            Object.DestroyImmediate(nestedScaler);
            return text.ToString();
        }

        static string Round4(float value)
        {
            return Math.Round(value, 4).ToString("0.####", System.Globalization.CultureInfo.InvariantCulture);
        }

        // On the test's screen: "<anchors>|<not fitting, offset 2 at base 5>|<camera>|<manager
        // of target 2>"
        public static string SafeAreas(Canvas canvas, Camera camera)
        {
            RectTransform rect = (RectTransform)canvas.transform;
            SafeAreaFitter fitter = canvas.gameObject.AddComponent<SafeAreaFitter>();
            fitter.Apply(0);
            string answer = Round4(rect.anchorMin.x) + "," + Round4(rect.anchorMin.y) + " " + Round4(rect.anchorMax.x) + "," + Round4(rect.anchorMax.y) +
                            " " + canvas.sortingOrder;
            rect.anchorMin = new Vector2(0.25f, 0.25f);
            fitter.fitToSafeArea = false;
            fitter.sortingOrderOffset = 2;
            fitter.Apply(5);
            answer += "|" + rect.anchorMin.x + " " + canvas.sortingOrder;
            SafeAreaCameraFitter cameraFitter = camera.gameObject.AddComponent<SafeAreaCameraFitter>();
            cameraFitter.Apply();
            Rect r = camera.rect;
            answer += "|" + Round4(r.x) + "," + Round4(r.y) + "," + Round4(r.width) + "," + Round4(r.height);
            camera.rect = new Rect(0.5f, 0, 0.5f, 1);
            cameraFitter.useFullViewport = false;
            cameraFitter.Apply();
            r = camera.rect;
            answer += " " + Round4(r.x) + "," + Round4(r.y) + "," + Round4(r.width) + "," + Round4(r.height);
            fitter.sortingOrderOffset = 1;
            canvas.sortingOrder = 1;
            SafeAreaManager manager = canvas.gameObject.AddComponent<SafeAreaManager>();
            manager.target = 2;
            manager.Refresh();
            answer += "|" + canvas.sortingOrder;
            manager.target = 0;
            canvas.sortingOrder = 9;
            manager.Refresh();
            answer += " " + canvas.sortingOrder;
            Object.DestroyImmediate(manager);
            Object.DestroyImmediate(cameraFitter);
            Object.DestroyImmediate(fitter);
            return answer;
        }
    }
}
