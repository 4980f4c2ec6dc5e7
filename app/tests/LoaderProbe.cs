using VuzadEngine;
using VuzadEngine.SceneManagement;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Follows the scene loaders' chain from the first scene on: prints each scene that becomes
    // active with the seconds since the first one started, and once more when the run has stayed
    // in the last scene for a second.
    public class LoaderProbe : MonoBehaviour
    {
        float m_Started;
        float m_Entered;
        string m_Scene;
        bool m_Stayed;

        void Awake()
        {
            Object.DontDestroyOnLoad(gameObject);
        }

        void Start()
        {
            m_Started = Time.time;
            m_Entered = m_Started;
            m_Scene = SceneManager.GetActiveScene().name;
        }

        void Update()
        {
            string scene = SceneManager.GetActiveScene().name;
            if (scene != m_Scene)
            {
                m_Scene = scene;
                m_Entered = Time.time;
                Note("loaded " + scene + " after " + Text(Time.time - m_Started));
            }
            if (!m_Stayed && Time.time - m_Entered >= 1.0f && m_Entered > m_Started)
            {
                m_Stayed = true;
                Note("stayed in " + scene);
            }
        }
    }
}
