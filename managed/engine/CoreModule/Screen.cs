namespace VuzadEngine
{
    public partial class Screen
    {
        public static Rect safeArea
        {
            get
            {
                Rect area;
                get_safeArea_Injected(out area);
                return area;
            }
        }
    }
}
