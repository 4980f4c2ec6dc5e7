using VuzadEngine;

namespace AssetFaceTests
{
    // A camera script that, in its camera's "OnPreRender", renders that camera again or empties
    // its viewport once, when told to; it counts the renders that reached "OnPostRender".
    public class PreRenderProbe : MonoBehaviour
    {
        public bool renderAgain;
        public bool emptyViewport;
        public int finished;

        void OnPreRender()
        {
            Camera camera = GetComponent<Camera>();
            if (renderAgain)
                camera.Render();
            if (emptyViewport)
            {
                emptyViewport = false;
                camera.rect = new Rect(0, 0, 0, 0);
            }
        }

        void OnPostRender()
        {
            finished++;
        }
    }

    // A camera whose own script acts in its "OnPreRender" during the next renders.
    public static class CameraEntries
    {
        static PreRenderProbe s_Probe;

        public static void Build()
        {
            GameObject go = new GameObject("probe camera");
            go.AddComponent<Camera>();
            s_Probe = go.AddComponent<PreRenderProbe>();
        }

        public static void RenderAgainInPreRender()
        {
            s_Probe.finished = 0;
            s_Probe.renderAgain = true;
        }

        public static void EmptyViewportInPreRender()
        {
            s_Probe.finished = 0;
            s_Probe.renderAgain = false;
            s_Probe.emptyViewport = true;
        }

        public static void RestoreViewport()
        {
            s_Probe.GetComponent<Camera>().rect = new Rect(0, 0, 1, 1);
        }

        // The renders that finished since the last instruction.
        public static string Finished()
        {
            return s_Probe.finished.ToString();
        }

        public static void Destroy()
        {
            Object.DestroyImmediate(s_Probe.gameObject);
        }

        // A camera's GUI layer without elements: the hit tests inside and outside the viewport,
        // then the hit test of the destroyed layer.
        public static string GUILayerHits()
        {
            GameObject go = new GameObject("gui camera");
            go.AddComponent<Camera>();
            GUILayer layer = go.AddComponent<GUILayer>();
            string inside = layer.HitTest(new Vector3(10, 10, 0)) == null ? "none" : "hit";
            string outside = layer.HitTest(new Vector2(-5, 10)) == null ? "none" : "hit";
            Object.DestroyImmediate(layer);
            string destroyed;
            try
            {
                layer.HitTest(new Vector2(10, 10));
                destroyed = "no exception";
            }
            catch (System.NullReferenceException)
            {
                destroyed = "NullReferenceException";
            }
            Object.DestroyImmediate(go);
            return inside + " " + outside + " " + destroyed;
        }
    }
}
