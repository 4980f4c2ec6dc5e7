using System;
using System.Text;
using VuzadEngine;
using VuzadEngine.Playables;

namespace ScriptingTests
{
    // Writes each callback the engine gives it into one shared log.
    public class RecordingBehaviour : PlayableBehaviour
    {
        public static readonly StringBuilder Log = new StringBuilder();

        public override void OnGraphStart(Playable playable) { Log.Append("OnGraphStart "); }
        public override void OnGraphStop(Playable playable) { Log.Append("OnGraphStop "); }
        public override void OnPlayableDestroy(Playable playable) { Log.Append("OnPlayableDestroy "); }
        public override void OnBehaviourPlay(Playable playable, FrameData info) { Log.Append("OnBehaviourPlay "); }
        public override void OnBehaviourPause(Playable playable, FrameData info) { Log.Append("OnBehaviourPause "); }
        // Found by name, as the engine looks them up.
        public void OnBehaviourDelay(Playable playable, FrameData info) { Log.Append("OnBehaviourDelay "); }
        public void PrepareData(Playable playable, FrameData info) { Log.Append("PrepareData "); }

        public override void PrepareFrame(Playable playable, FrameData info)
        {
            Log.Append(playable.GetHandle().IsValid() ? "PrepareFrame " : "PrepareFrame(invalid) ");
        }

        public override void ProcessFrame(Playable playable, FrameData info, object playerData)
        {
            Log.Append(playerData == null ? "ProcessFrame " : "ProcessFrame(data) ");
        }
    }

    // A component that counts the notifications delivered to it.
    public class NotificationCounter : MonoBehaviour
    {
        public static int Delivered;

        public void OnNotify(PlayableHandle origin, object notification, object context)
        {
            ++Delivered;
        }
    }

    // Managed callers of the director's graph, playable and output calls; each answers text.
    public static class DirectorCallers
    {
        static PlayableGraph s_Graph;
        static ScriptPlayable<RecordingBehaviour> s_Playable;

        // Builds a graph of one scripted playable feeding a script output and plays it; answers
        // the playable's type name.
        public static string BuildScriptedGraph()
        {
            RecordingBehaviour.Log.Length = 0;
            s_Graph = PlayableGraph.Create("Scripted");
            s_Playable = ScriptPlayable<RecordingBehaviour>.Create(s_Graph);
            ScriptPlayableOutput output = ScriptPlayableOutput.Create(s_Graph, "Output");
            output.SetSourcePlayable(s_Playable);
            s_Graph.Play();
            return s_Playable.GetHandle().GetPlayableType().Name;
        }

        // A behaviour for a playable the test builds natively; the log starts empty.
        public static RecordingBehaviour NewRecordingBehaviour()
        {
            RecordingBehaviour.Log.Length = 0;
            return new RecordingBehaviour();
        }

        public static string TakeLog()
        {
            string text = RecordingBehaviour.Log.ToString().Trim();
            RecordingBehaviour.Log.Length = 0;
            return text;
        }

        // "<graph valid after destroy> <playable valid>"
        public static string DestroyGraph()
        {
            s_Graph.Destroy();
            return s_Graph.IsValid() + " " + s_Playable.GetHandle().IsValid();
        }

        // "<valid> <exception type> <message>" of the playable's type query.
        public static string PlayableTypeOfOldHandle()
        {
            PlayableHandle handle = s_Playable.GetHandle();
            try
            {
                return handle.IsValid() + " " + handle.GetPlayableType().Name;
            }
            catch (Exception e)
            {
                return handle.IsValid() + " " + e.GetType().Name + " " + e.Message;
            }
        }

        public static string PlayOnDestroyedGraph()
        {
            try
            {
                s_Graph.Play();
                return "no exception";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        public static string DeliveredNotifications()
        {
            return NotificationCounter.Delivered.ToString();
        }
    }
}
