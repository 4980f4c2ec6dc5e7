using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.SceneManagement;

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

    // The book's root: kept across scene loads; on its m_TurnOnUpdate-th Update (never when 0) it
    // starts loading the scene named m_NextScene in place of the loaded ones.
    public class BookKeeper : MonoBehaviour
    {
        public int m_TurnOnUpdate = 0;
        public string m_NextScene = "Second";
        // The load started, kept while it runs: whoever drives the frames may hold its activation
        // back through it (the player's tests do, so that the load lands in frames they choose).
        [System.NonSerialized]
        public AsyncOperation m_SceneLoad;
        int m_Updates;

        // The preference that counts the book's pauses.
        const string PausesKey = "BookKeeper.Pauses";

        void Awake()
        {
            Journal.Add("Awake");
            Object.DontDestroyOnLoad(this);
        }

        void Start() { Journal.Add("Start"); }

        void Update()
        {
            Journal.Add("Update");
            if (++m_Updates == m_TurnOnUpdate)
                m_SceneLoad = SceneManager.LoadSceneAsync(m_NextScene, LoadSceneMode.Single);
        }

        void FixedUpdate() { Journal.Add("FixedUpdate"); }

        void OnLevelWasLoaded(int level)
        {
            Journal.Add("OnLevelWasLoaded " + level);
            Debug.Log("OnLevelWasLoaded " + level);
        }

        // Every pause is counted in the preferences, which the engine writes to disk as it pauses.
        void OnApplicationPause(bool paused)
        {
            Journal.Add("OnApplicationPause " + paused);
            Debug.Log("OnApplicationPause " + paused);
            if (paused)
                PlayerPrefs.SetInt(PausesKey, PlayerPrefs.GetInt(PausesKey) + 1);
        }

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
