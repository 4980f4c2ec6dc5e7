using System.Collections.Generic;
using System.Runtime.CompilerServices;
using VuzadEngine;

namespace PictureBook
{
    // What the book's scripts did, in order: Take gives the entries so far joined by "," and
    // starts afresh.
    public static class Journal
    {
        static readonly List<string> s_Entries = new List<string>();

        public static void Add(string entry) { s_Entries.Add(entry); }

        public static string Take()
        {
            try { return string.Join(",", s_Entries); }
            finally { s_Entries.Clear(); }
        }
    }

    // Scene calls of the engine's scripting API that the player's tests register until the
    // scripting API has them.
    public static class SceneCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LoadScene(int buildIndex);
    }

    // The book's root: kept across scene loads; on its m_TurnOnUpdate-th Update it asks for the
    // scene m_NextScene (never when 0).
    public class BookKeeper : MonoBehaviour
    {
        public int m_TurnOnUpdate = 0;
        public int m_NextScene = 1;
        int m_Updates;

        void Awake()
        {
            Journal.Add("Awake");
            SceneCalls.DontDestroyOnLoad(this);
        }

        void Start() { Journal.Add("Start"); }

        void Update()
        {
            Journal.Add("Update");
            if (++m_Updates == m_TurnOnUpdate)
                SceneCalls.LoadScene(m_NextScene);
        }

        void FixedUpdate() { Journal.Add("FixedUpdate"); }

        void OnLevelWasLoaded(int level) { Journal.Add("OnLevelWasLoaded " + level); }

        // One method of each load type, in the order the player runs them.
        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.SubsystemRegistration)]
        static void OnSubsystemRegistration() { Journal.Add("SubsystemRegistration"); }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.AfterAssembliesLoaded)]
        static void OnAfterAssembliesLoaded() { Journal.Add("AfterAssembliesLoaded"); }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSplashScreen)]
        static void OnBeforeSplashScreen() { Journal.Add("BeforeSplashScreen"); }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void OnBeforeSceneLoad() { Journal.Add("BeforeSceneLoad"); }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.AfterSceneLoad)]
        static void OnAfterSceneLoad() { Journal.Add("AfterSceneLoad"); }
    }
}
