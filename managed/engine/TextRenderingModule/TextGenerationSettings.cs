using System;

namespace VuzadEngine
{
    // Where a text block sits in its rectangle: rows upper, middle, lower of columns left,
    // center, right.
    public enum TextAnchor
    {
        UpperLeft = 0,
        UpperCenter = 1,
        UpperRight = 2,
        MiddleLeft = 3,
        MiddleCenter = 4,
        MiddleRight = 5,
        LowerLeft = 6,
        LowerCenter = 7,
        LowerRight = 8
    }

    // What a line too long for its rectangle does.
    public enum HorizontalWrapMode
    {
        Wrap = 0,
        Overflow = 1
    }

    // What lines below the rectangle's bottom do.
    public enum VerticalWrapMode
    {
        Truncate = 0,
        Overflow = 1
    }

    [Flags]
    public enum TextGenerationError
    {
        None = 0,
        CustomSizeOnNonDynamicFont = 1,
        CustomStyleOnNonDynamicFont = 2,
        NoFont = 4
    }

    // How a text is laid out. Overflow 1 removes the limit in that direction.
    public struct TextGenerationSettings
    {
        public Font font;
        public Color color;
        public int fontSize;
        public float lineSpacing;
        public bool richText;
        public float scaleFactor;
        public FontStyle fontStyle;
        public TextAnchor textAnchor;
        public bool alignByGeometry;
        public bool resizeTextForBestFit;
        public int resizeTextMinSize;
        public int resizeTextMaxSize;
        public bool updateBounds;
        public int verticalOverflow;
        public int horizontalOverflow;
        public Vector2 generationExtents;
        public Vector2 pivot;
        public bool generateOutOfBounds;

        private static bool CompareColors(Color left, Color right)
        {
            return Mathf.Approximately(left.r, right.r) && Mathf.Approximately(left.g, right.g) && Mathf.Approximately(left.b, right.b) &&
                   Mathf.Approximately(left.a, right.a);
        }

        private static bool CompareVector2(Vector2 left, Vector2 right)
        {
            return Mathf.Approximately(left.x, right.x) && Mathf.Approximately(left.y, right.y);
        }

        // Every field but generate-out-of-bounds; floats approximately, fonts as engine objects.
        public bool Equals(TextGenerationSettings other)
        {
            return CompareColors(color, other.color) && fontSize == other.fontSize && Mathf.Approximately(scaleFactor, other.scaleFactor) &&
                   resizeTextMinSize == other.resizeTextMinSize && resizeTextMaxSize == other.resizeTextMaxSize &&
                   Mathf.Approximately(lineSpacing, other.lineSpacing) && fontStyle == other.fontStyle && richText == other.richText &&
                   textAnchor == other.textAnchor && alignByGeometry == other.alignByGeometry &&
                   resizeTextForBestFit == other.resizeTextForBestFit && updateBounds == other.updateBounds &&
                   horizontalOverflow == other.horizontalOverflow && verticalOverflow == other.verticalOverflow &&
                   CompareVector2(generationExtents, other.generationExtents) && CompareVector2(pivot, other.pivot) && font == other.font;
        }
    }
}
