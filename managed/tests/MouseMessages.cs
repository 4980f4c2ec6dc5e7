using System.Text;
using VuzadEngine;

namespace ScriptingTests
{
    // Logs every mouse message it receives as "<game object>.<message> ".
    public class MouseMessageScript : MonoBehaviour
    {
        public static StringBuilder s_Log = new StringBuilder();

        void Log(string message) { s_Log.Append(gameObject.name).Append('.').Append(message).Append(' '); }
        void OnMouseDown() { Log("Down"); }
        void OnMouseDrag() { Log("Drag"); }
        void OnMouseUp() { Log("Up"); }
        void OnMouseUpAsButton() { Log("UpAsButton"); }
        void OnMouseEnter() { Log("Enter"); }
        void OnMouseOver() { Log("Over"); }
        void OnMouseExit() { Log("Exit"); }
    }

    public static class MouseMessageCalls
    {
        public static string TakeLog()
        {
            string log = MouseMessageScript.s_Log.ToString().TrimEnd();
            MouseMessageScript.s_Log.Length = 0;
            return log;
        }

        // "<display count> <main is element 0> <main handle>" of the managed display list.
        public static string DisplayList()
        {
            return Display.displays.Length + " " + (Display.main == Display.displays[0] ? "1" : "0") + " " + (long)Display.main.nativeDisplay;
        }

        public static string RelativeMouseAt(float x, float y)
        {
            Vector3 answer = Display.RelativeMouseAt(new Vector3(x, y, 5.0f));
            return answer.x + "," + answer.y + "," + answer.z;
        }
    }
}
