namespace VuzadEngine
{
    // A GPU program and its states.
    public partial class Shader : Object
    {
    }

    // A GPU compute program.
    public partial class ComputeShader : Object
    {
    }

    // The record of one immediate texture draw, filled by the immediate-mode GUI; the engine writes
    // it back after the draw. The value fields come first and the two references last, as the engine
    // reads them.
    internal struct Internal_DrawTextureArguments
    {
#pragma warning disable 0649
        public Rect screenRect;
        public Rect sourceRect;
        public int leftBorder;
        public int rightBorder;
        public int topBorder;
        public int bottomBorder;
        public Color color;
        public Vector4 borderWidths;
        public Vector4 cornerRadiuses;
        public int pass;
        public int reserved;
        public Texture texture;
        public Material mat;
#pragma warning restore 0649
    }
}
