namespace VuzadEngine.UI
{
    // A component that knows the sizes it wants. Sizes below 0 mean no opinion.
    public interface ILayoutSizeProvider
    {
        void ComputeHorizontalSizes();
        void ComputeVerticalSizes();
        float minWidth { get; }
        float preferredWidth { get; }
        float flexibleWidth { get; }
        float minHeight { get; }
        float preferredHeight { get; }
        float flexibleHeight { get; }
        int layoutPriority { get; }
    }

    // A component that sets rects in the layout pass.
    public interface ILayoutDriver
    {
        void DriveHorizontal();
        void DriveVertical();
    }

    // A driver that sets its own rect.
    public interface ISelfLayoutDriver : ILayoutDriver
    {
    }

    // A driver that sets its children's rects.
    public interface IChildLayoutDriver : ILayoutDriver
    {
    }

    // A component whose rect the layout of its parent leaves alone when it asks to.
    public interface ILayoutExcludable
    {
        bool ignoreLayout { get; }
    }
}
