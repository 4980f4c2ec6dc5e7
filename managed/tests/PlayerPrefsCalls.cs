using System.Runtime.CompilerServices;

// The script-callable preference and device functions, declared here as the engine's managed
// classes will declare them, so that the tests call their native bodies by their names.
namespace VuzadEngine
{
    public static class PlayerPrefs
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool TrySetInt(string key, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool TrySetSetString(string key, string value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetInt(string key, int defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetString(string key, string defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool HasKey(string key);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DeleteAll();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Save();
    }

    public static class SystemInfo
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetProcessorCount();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetDeviceModel();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetOperatingSystem();
    }
}

namespace ScriptingTests
{
    public static class PrefsCalls
    {
        public static bool SetInt(string key, int value) { return VuzadEngine.PlayerPrefs.TrySetInt(key, value); }
        public static bool SetString(string key, string value) { return VuzadEngine.PlayerPrefs.TrySetSetString(key, value); }
        public static int GetInt(string key, int defaultValue) { return VuzadEngine.PlayerPrefs.GetInt(key, defaultValue); }
        public static string GetString(string key, string defaultValue) { return VuzadEngine.PlayerPrefs.GetString(key, defaultValue); }
        public static bool HasKey(string key) { return VuzadEngine.PlayerPrefs.HasKey(key); }
        public static void DeleteAll() { VuzadEngine.PlayerPrefs.DeleteAll(); }
        public static void Save() { VuzadEngine.PlayerPrefs.Save(); }
        public static string Device()
        {
            return VuzadEngine.SystemInfo.GetDeviceModel() + "|" + VuzadEngine.SystemInfo.GetOperatingSystem() + "|" +
                   VuzadEngine.SystemInfo.GetProcessorCount();
        }
    }
}
