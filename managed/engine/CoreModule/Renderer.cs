namespace VuzadEngine
{
    // What draws a game object: its materials, bounds, enabled state and sorting.
    public partial class Renderer : Component
    {
        public Bounds bounds
        {
            get
            {
                Bounds ret = default(Bounds);
                get_bounds_Injected(out ret);
                return ret;
            }
        }

        // The first material, made this renderer's own.
        public Material material
        {
            get { return GetMaterial(); }
            set { SetMaterial(value); }
        }

        public Material[] materials
        {
            get { return GetMaterialArray(); }
        }
    }

    // A line through points, with widths and colours from its start to its end.
    public partial class LineRenderer : Renderer
    {
        public Color startColor
        {
            set { set_startColor_Injected(ref value); }
        }

        public Color endColor
        {
            set { set_endColor_Injected(ref value); }
        }

        public void SetPosition(int index, Vector3 position)
        {
            SetPosition_Injected(index, ref position);
        }

        // The start width, then the end width.
        public void SetWidth(float start, float end)
        {
            startWidth = start;
            endWidth = end;
        }

        // The start colour, then the end colour.
        public void SetColors(Color start, Color end)
        {
            startColor = start;
            endColor = end;
        }

        public void SetPointCount(int count)
        {
            positionCount = count;
        }
    }

    // A trail left behind a moving object.
    public partial class TrailRenderer : Renderer
    {
    }
}
