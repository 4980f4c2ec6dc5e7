namespace VuzadSamples
{
    public enum AxesUsed
    {
        Both = 0,
        HorizontalOnly = 1,
        VerticalOnly = 2,
    }

    // The horizontal and vertical axes a joystick or pad writes: only the directions it uses
    // are created and registered.
    internal struct ControlAxes
    {
        internal bool m_UseHorizontal;
        internal bool m_UseVertical;
        internal NamedAxis m_Horizontal;
        internal NamedAxis m_Vertical;

        internal static ControlAxes Register(AxesUsed used, string horizontalName, string verticalName)
        {
            ControlAxes axes = new ControlAxes();
            axes.m_UseHorizontal = used == AxesUsed.Both || used == AxesUsed.HorizontalOnly;
            axes.m_UseVertical = used == AxesUsed.Both || used == AxesUsed.VerticalOnly;
            if (axes.m_UseHorizontal)
            {
                axes.m_Horizontal = new NamedAxis(horizontalName);
                VirtualInputLayer.RegisterAxis(axes.m_Horizontal);
            }
            if (axes.m_UseVertical)
            {
                axes.m_Vertical = new NamedAxis(verticalName);
                VirtualInputLayer.RegisterAxis(axes.m_Vertical);
            }
            return axes;
        }

        internal void Set(float horizontal, float vertical)
        {
            if (m_UseHorizontal)
                m_Horizontal.SetValue(horizontal);
            if (m_UseVertical)
                m_Vertical.SetValue(vertical);
        }
    }
}
