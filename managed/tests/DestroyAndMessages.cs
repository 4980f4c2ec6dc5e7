using System;
using System.Text;
using VuzadEngine;

namespace ScriptingTests
{
    // A script that records the messages it receives.
    public class MessageReceiverScript : MonoBehaviour
    {
        public static StringBuilder s_Log = new StringBuilder();

        void Hear(string value) { s_Log.Append("hear ").Append(value).Append(';'); }
        void Ping() { s_Log.Append("ping;"); }
    }

    // Destroying objects and sending messages from scripts; each answers the exception's type name
    // or "none".
    public static class DestroyAndMessageCalls
    {
        static string Outcome(Action action) { return BehaviourChecks.Outcome(action); }

        public static string Destroy(VuzadEngine.Object target, float delay) { return Outcome(delegate { VuzadEngine.Object.Destroy(target, delay); }); }
        public static string DestroyNoDelay(VuzadEngine.Object target) { return Outcome(delegate { VuzadEngine.Object.Destroy(target); }); }
        public static string DestroyImmediate(VuzadEngine.Object target) { return Outcome(delegate { VuzadEngine.Object.DestroyImmediate(target); }); }
        public static string Send(GameObject target, string method, object value, int options)
        {
            return Outcome(delegate { target.SendMessage(method, value, (SendMessageOptions)options); });
        }
        public static string TakeLog()
        {
            string log = MessageReceiverScript.s_Log.ToString();
            MessageReceiverScript.s_Log.Length = 0;
            return log;
        }
    }
}
