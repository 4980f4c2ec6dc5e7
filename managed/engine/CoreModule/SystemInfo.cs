namespace VuzadEngine
{
    // The platforms a player runs on, as the engine numbers them.
    public enum RuntimePlatform
    {
        rEvoveZovizePlayer = 8,
    }

    // The families of operating system a player can run on.
    public enum OperatingSystemFamily
    {
        Other = 0,
    }

    // What the device offers.
    public static partial class SystemInfo
    {
        public static OperatingSystemFamily operatingSystemFamily
        {
            get { return GetOperatingSystemFamily(); }
        }
    }
}
