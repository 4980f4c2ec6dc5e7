using System.Globalization;
using VuzadEngine;

namespace AssetFaceTests
{
    // A script that moves its game object to (x, 0, 0) when a camera is about to render it, and
    // writes down the visibility messages its game object's renderer sends.
    public class RenderMessageProbe : MonoBehaviour
    {
        public float x;
        public int willRenderCalls;
        public string seen = "";

        void OnWillRenderObject()
        {
            willRenderCalls++;
            transform.position = new Vector3(x, 0, 0);
        }

        void OnBecameVisible()
        {
            seen += "visible;";
        }

        void OnBecameInvisible()
        {
            seen += "invisible;";
        }
    }

    // Scripts that put renderers in front of the engine's cameras in the player's run, which reads
    // back what the cameras drew: a sprite renderer given its sprite and tint, a line through points
    // set one by one, and a trail left behind a moving object.
    public static class ScriptedDrawing
    {
        static GameObject s_Drawn;
        static Material s_Material;

        // A renderer of the type on a new object at the origin, drawn with a new material of the
        // named content shader, or with the material the renderer was added with when null.
        static T NewRenderer<T>(string name, string shader) where T : Renderer
        {
            Destroy();
            s_Drawn = new GameObject(name);
            T renderer = s_Drawn.AddComponent<T>();
            if (shader == null)
                return renderer;
            s_Material = new Material(Shader.Find(shader));
            renderer.material = s_Material;
            return renderer;
        }

        // A sprite renderer showing the sprite tinted (1, 0.6, 1, 1); the sprite and the tint read
        // back from the renderer, as "<sprite name> r,g,b,a".
        public static string ShowTintedSprite(Sprite sprite)
        {
            return ShowTinted(NewRenderer<SpriteRenderer>("scripted sprite", "Sprites/Default"), sprite);
        }

        // The same with the material the sprite renderer was added with.
        public static string ShowTintedSpriteWithTheAddedMaterial(Sprite sprite)
        {
            return ShowTinted(NewRenderer<SpriteRenderer>("scripted sprite", null), sprite);
        }

        static string ShowTinted(SpriteRenderer renderer, Sprite sprite)
        {
            renderer.sprite = sprite;
            renderer.color = new Color(1.0f, 0.6f, 1.0f, 1.0f);
            Color c = renderer.color;
            CultureInfo invariant = CultureInfo.InvariantCulture;
            return (renderer.sprite == sprite ? sprite.name : "<other sprite>") + " " + c.r.ToString(invariant) + "," + c.g.ToString(invariant) + "," +
                   c.b.ToString(invariant) + "," + c.a.ToString(invariant);
        }

        // A brush-stroke line from (x0, y) to (x1, y) of the width, its two points set one by one.
        public static void DrawLine(float x0, float x1, float y, float width)
        {
            LineRenderer line = NewRenderer<LineRenderer>("scripted line", "Vuzad/BrushStroke");
            line.positionCount = 2;
            line.SetPosition(0, new Vector3(x0, y, 0));
            line.SetPosition(1, new Vector3(x1, y, 0));
            line.startWidth = width;
            line.endWidth = width;
        }

        // A trail of the width on an object that starts at (x, 0, 0).
        public static void StartTrail(float x, float width)
        {
            TrailRenderer trail = NewRenderer<TrailRenderer>("scripted trail", "Vuzad/BrushStroke");
            trail.startWidth = width;
            trail.endWidth = width;
            s_Drawn.transform.position = new Vector3(x, 0, 0);
        }

        // A render-message probe on the drawn object, moving it to (x, 0, 0).
        public static void WatchRenderMessages(float x)
        {
            s_Drawn.AddComponent<RenderMessageProbe>().x = x;
        }

        // "<OnWillRenderObject calls> <visibility messages>" since the last call.
        public static string RenderMessages()
        {
            RenderMessageProbe probe = s_Drawn.GetComponent<RenderMessageProbe>();
            string messages = probe.willRenderCalls.ToString() + " " + probe.seen;
            probe.willRenderCalls = 0;
            probe.seen = "";
            return messages;
        }

        public static void DisableRenderer()
        {
            s_Drawn.GetComponent<Renderer>().enabled = false;
        }

        public static void MoveTo(float x)
        {
            s_Drawn.transform.position = new Vector3(x, 0, 0);
        }

        public static void Destroy()
        {
            if (s_Drawn != null)
                Object.DestroyImmediate(s_Drawn);
            if (s_Material != null)
                Object.DestroyImmediate(s_Material);
            s_Drawn = null;
            s_Material = null;
        }
    }
}
