namespace VuzadEngine
{
    // The transform of user-interface objects. Scripts that drive some of its values re-apply
    // them when the engine says so.
    public class RectTransform : Object
    {
        public delegate void ReapplyDrivenProperties(RectTransform driven);

        public static event ReapplyDrivenProperties reapplyDrivenProperties;

        // Called by the engine when the values a script drives on this rect transform must be re-applied.
        public static void SendReapplyDrivenProperties(RectTransform driven)
        {
            if (reapplyDrivenProperties != null)
                reapplyDrivenProperties(driven);
        }
    }
}
