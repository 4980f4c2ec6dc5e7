namespace VuzadEngine
{
    public enum LightType
    {
        Spot = 0,
        Directional = 1,
        Point = 2,
        Rectangle = 3,
        Disc = 4,
    }

    // 0 casts no shadows.
    public enum LightShadows
    {
        None = 0,
        Hard = 1,
        Soft = 2,
    }

    // A scene light; its values live in the engine.
    public partial class Light : Behaviour
    {
        // Channels the engine does not write read as zero.
        public Color color
        {
            get
            {
                Color ret = default(Color);
                get_color_Injected(ref ret);
                return ret;
            }
            set { set_color_Injected(ref value); }
        }
    }
}
