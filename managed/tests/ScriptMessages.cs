using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;
using VuzadEngine;

namespace ScriptingTests
{
    // Scripts that receive messages sent by name; each call is recorded as "Class.Method(argument)".
    [StructLayout(LayoutKind.Sequential)]
    public class MessageReceiver : MonoBehaviour
    {
        static readonly List<string> s_Received = new List<string>();

        public static string Take()
        {
            string joined = string.Join("|", s_Received.ToArray());
            s_Received.Clear();
            return joined;
        }

        protected void Record(string method, object argument)
        {
            s_Received.Add(GetType().Name + "." + method + "(" + Describe(argument) + ")");
        }

        static string Describe(object value)
        {
            if (value == null)
                return "null";
            object[] array = value as object[];
            if (array == null)
                return value.GetType().Name + ":" + value;
            StringBuilder text = new StringBuilder("[");
            for (int i = 0; i < array.Length; ++i)
                text.Append(i == 0 ? "" : ",").Append(Describe(array[i]));
            return text.Append("]").ToString();
        }

        void OnText(string text) { Record("OnText", text); }
        void OnValue(object value) { Record("OnValue", value); }
        void OnInt(int value) { Record("OnInt", value); }
        void OnFloat(float value) { Record("OnFloat", value); }
        void OnNothing() { Record("OnNothing", null); }
        void Throw(string text)
        {
            Record("Throw", text);
            throw new InvalidOperationException("receiver failed");
        }
        void QueueMore(string text)
        {
            Record("QueueMore", text);
            PluginNatives.Queue("Second", "OnText", "from script");
        }
        void WaitForPluginThread(string text)
        {
            Record("WaitForPluginThread", text);
            PluginNatives.QueueFromThreadAndWait("Second", "OnText", "from plug-in thread");
        }
        void DestroyOwner(string text)
        {
            Record("DestroyOwner", text);
            PluginNatives.DestroyGameObjectOf(this);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public class DerivedReceiver : MessageReceiver
    {
    }

    // Receives the message a particle system sends when it stopped with the callback stop action.
    [StructLayout(LayoutKind.Sequential)]
    public class ParticleStopReceiver : MessageReceiver
    {
        void OnParticleSystemStopped() { Record("OnParticleSystemStopped", null); }
    }

    // Receives a particle system's collision messages (with the other game object) and its
    // trigger callback.
    [StructLayout(LayoutKind.Sequential)]
    public class ParticleCollisionReceiver : MessageReceiver
    {
        void OnParticleCollision(GameObject other) { Record("OnParticleCollision", other.GetInstanceID()); }
        void OnParticleTrigger() { Record("OnParticleTrigger", null); }
    }

    public static class PluginNatives
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Queue(string objectName, string methodName, string message);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void QueueFromThreadAndWait(string objectName, string methodName, string message);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyGameObjectOf(VuzadEngine.Object script);
    }

    // Subscribes to an operation's completion the way the managed API's event would.
    public static class AsyncOperationEvents
    {
        static int raised;
        static AsyncOperation last;

        public static int Raised() { return raised; }
        public static bool LastWas(AsyncOperation operation) { return last == operation; }
        public static void Reset()
        {
            raised = 0;
            last = null;
        }

        static void SetCallback(AsyncOperation operation, Action<AsyncOperation> callback)
        {
            FieldInfo field = typeof(AsyncOperation).GetField("m_completeCallback", BindingFlags.NonPublic | BindingFlags.Instance);
            field.SetValue(operation, callback);
        }

        public static void Subscribe(AsyncOperation operation)
        {
            SetCallback(operation, completed => { ++raised; last = completed; });
        }

        public static void SubscribeThrowing(AsyncOperation operation)
        {
            SetCallback(operation, completed => { ++raised; throw new InvalidOperationException("completion failed"); });
        }
    }

    public static class ReapplyEvents
    {
        static int count;
        static RectTransform last;

        public static int Count() { return count; }
        public static bool LastWas(RectTransform driven) { return last == driven; }

        static void OnReapply(RectTransform driven)
        {
            ++count;
            last = driven;
        }

        public static void Listen() { RectTransform.reapplyDrivenProperties += OnReapply; }
        public static void Stop() { RectTransform.reapplyDrivenProperties -= OnReapply; }
    }
}
