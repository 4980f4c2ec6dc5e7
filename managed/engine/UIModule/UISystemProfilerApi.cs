namespace VuzadEngine
{
    // Samples and markers of the UI's own profiling; they have no effect in this program.
    public sealed partial class UISystemProfilerApi
    {
        public enum SampleType
        {
            Layout,
            Render
        }

        UISystemProfilerApi()
        {
        }
    }
}
