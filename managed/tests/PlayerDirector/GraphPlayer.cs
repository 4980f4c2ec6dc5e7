using VuzadEngine;
using VuzadEngine.Playables;

namespace PlayerDirectorFixture
{
    // Logs each callback the director gives it with the frame it came in:
    // "director <callback> <frame count>".
    public class LoggingBehaviour : PlayableBehaviour
    {
        static void Write(string callback)
        {
            Debug.Log("director " + callback + " " + Time.frameCount);
        }

        public override void OnGraphStart(Playable playable) { Write("OnGraphStart"); }
        public override void PrepareFrame(Playable playable, FrameData info) { Write("PrepareFrame"); }
        public override void ProcessFrame(Playable playable, FrameData info, object playerData) { Write("ProcessFrame"); }
    }

    // Builds a graph of one scripted playable feeding a script output when it starts, and plays it.
    public class GraphPlayer : MonoBehaviour
    {
        PlayableGraph m_Graph;

        void Start()
        {
            m_Graph = PlayableGraph.Create("Fixture");
            ScriptPlayable<LoggingBehaviour> playable = ScriptPlayable<LoggingBehaviour>.Create(m_Graph);
            ScriptPlayableOutput output = ScriptPlayableOutput.Create(m_Graph, "Output");
            output.SetSourcePlayable(playable);
            m_Graph.Play();
            Debug.Log("director started " + Time.frameCount);
        }

        void OnDestroy()
        {
            if (m_Graph.IsValid())
                m_Graph.Destroy();
        }
    }
}
