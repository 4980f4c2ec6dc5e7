using System;

namespace VuzadEngine
{
    // Raised when the preference store refuses a write.
    public class PreferenceStoreException : Exception
    {
        public PreferenceStoreException(string error) : base(error)
        {
        }
    }

    // The scripts' persistent store: integers and strings under string keys, kept across runs.
    // The getters with a default, HasKey, DeleteAll and Save are the engine's calls themselves.
    public partial class PlayerPrefs
    {
        const string RefusedWrite = "The preference store refused to keep the value.";

        public static void SetInt(string key, int value)
        {
            if (!TrySetInt(key, value))
                throw new PreferenceStoreException(RefusedWrite);
        }

        public static int GetInt(string key) { return GetInt(key, 0); }

        public static void SetString(string key, string value)
        {
            if (!TrySetSetString(key, value))
                throw new PreferenceStoreException(RefusedWrite);
        }

        public static string GetString(string key) { return GetString(key, ""); }
    }
}
