using System.Text;
using VuzadEngine;

namespace ScriptingTests
{
    // Logs the 2D collision messages it receives: the message, the point count and the instance IDs
    // of the collider it collided with and of its own.
    public class Collision2DReceiver : MonoBehaviour
    {
        static readonly StringBuilder s_Log = new StringBuilder();

        void OnCollisionEnter2D(Collision2D collision) { Log("enter", collision); }
        void OnCollisionStay2D(Collision2D collision) { Log("stay", collision); }
        void OnCollisionExit2D(Collision2D collision) { Log("exit", collision); }

        void Log(string message, Collision2D collision)
        {
            s_Log.Append(message).Append(' ').Append(collision.contactCount).Append(' ')
                .Append(collision.m_Collider).Append(' ').Append(collision.m_OtherCollider).Append(';');
        }

        public static string Take()
        {
            string log = s_Log.ToString();
            s_Log.Length = 0;
            return log;
        }
    }
}
