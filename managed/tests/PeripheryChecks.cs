using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;
using VuzadEngine;
using VuzadEngine.Analytics;
using VuzadEngine.iOS;
using VuzadEngine.Networking.PlayerConnection;
using VuzadEngine.Profiling.Memory.Experimental;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    // Callers of the player connection, the memory-snapshot hooks, the notification wrappers, the
    // particle faces and the analytics events; each answers text.
    public static class PeripheryChecks
    {
        // A backend that counts what the connection asks of the native side.
        sealed class RecordingBackend : IPlayerConnectionBackend
        {
            public readonly StringBuilder calls = new StringBuilder();
            public int polls;

            void Note(string call) { calls.Append(calls.Length == 0 ? "" : " ").Append(call); }
            public void Initialize() { Note("init"); }
            public void DisconnectAll() { Note("disconnect"); }
            public void SendMessage(Guid messageId, byte[] data, int playerId) { Note("send " + playerId); }
            public bool TrySendMessage(Guid messageId, byte[] data, int playerId) { Note("try " + playerId); return true; }
            public void Poll() { polls++; }
            public void RegisterInternal(Guid messageId) { Note("register"); }
            public void UnregisterInternal(Guid messageId) { Note("unregister"); }
            public bool IsConnected() { return true; }
        }

        static readonly Guid s_Id = new Guid("0b0e6ca4-2f07-4d4e-9d2b-6c1f1fe1a001");
        static readonly StringBuilder s_Heard = new StringBuilder();

        static void Hear(string text)
        {
            s_Heard.Append(s_Heard.Length == 0 ? "" : " ").Append(text);
        }

        static string TakeHeard()
        {
            string text = s_Heard.ToString();
            s_Heard.Length = 0;
            return text;
        }

        // A fresh connection for each check: the one before is destroyed.
        public static void ResetConnection()
        {
            Object.DestroyImmediate(PlayerConnection.instance);
            PlayerConnection.s_Backend = null;
            TakeHeard();
        }

        public static string Subscriptions()
        {
            RecordingBackend backend = new RecordingBackend();
            PlayerConnection.s_Backend = backend;
            PlayerConnection connection = PlayerConnection.instance;
            VuzadEngine.Events.VuzadEventCallback<ConnectionMessageArgs> first = args => Hear("first");
            VuzadEngine.Events.VuzadEventCallback<ConnectionMessageArgs> second = args => Hear("second");
            connection.Register(s_Id, first);
            connection.Register(s_Id, second);
            string afterTwo = backend.calls.ToString();
            connection.Unregister(s_Id, first);
            string afterOne = backend.calls.ToString();
            connection.Unregister(s_Id, second);
            string afterBoth = backend.calls.ToString();
            string empty = ModuleFaces.Outcome(() => connection.Register(Guid.Empty, first)) + " " + ModuleFaces.Outcome(() => connection.Send(Guid.Empty, null));
            connection.OnEnable();
            connection.OnEnable();
            connection.Send(s_Id, new byte[1]);
            bool tried = connection.TrySend(s_Id, null);
            string answer = afterTwo + "|" + afterOne + "|" + afterBoth + "|" + empty + "|" + backend.calls.ToString().Substring(afterBoth.Length).Trim() +
                            " " + tried + " " + connection.isConnected;
            PlayerConnection.s_Backend = null;
            return answer;
        }

        // Waits with no time polls nothing; the engine's own side answers nothing, so a wait runs
        // out and a try to send fails.
        public static string Waits()
        {
            RecordingBackend backend = new RecordingBackend();
            PlayerConnection.s_Backend = backend;
            bool atOnce = PlayerConnection.instance.BlockUntilRecvMsg(s_Id, 0);
            string recorded = backend.calls + " polls " + backend.polls;
            PlayerConnection.s_Backend = null;
            System.Diagnostics.Stopwatch watch = System.Diagnostics.Stopwatch.StartNew();
            bool waited = PlayerConnection.instance.BlockUntilRecvMsg(s_Id, 30);
            bool outlasted = watch.Elapsed.TotalMilliseconds >= 30;
            PlayerConnection.instance.Send(s_Id, new byte[] { 1 });
            return atOnce + " " + recorded + "|" + waited + " " + outlasted + "|" + PlayerConnection.instance.TrySend(s_Id, new byte[] { 1 }) + " " +
                   PlayerConnection.instance.isConnected;
        }

        public static void ListenToPeers()
        {
            PlayerConnection.instance.RegisterConnection(id => Hear("connected " + id));
            PlayerConnection.instance.RegisterDisconnection(id => Hear("disconnected " + id));
        }

        public static void ListenToMessages()
        {
            PlayerConnection.s_Backend = new RecordingBackend();
            PlayerConnection.instance.Register(s_Id, args => Hear(args.playerId + " " + (args.data == null ? "null" : BitConverter.ToString(args.data))));
            PlayerConnection.s_Backend = null;
        }

        public static string MessageId()
        {
            return s_Id.ToString();
        }

        public static string Heard()
        {
            return TakeHeard();
        }

        // --- Memory snapshot hooks ---------------------------------------------------------------

        static Action<SnapshotMetadata> s_Filler;

        public static void StopMetadata()
        {
            if (s_Filler != null)
                MemoryProfiler.createMetaData -= s_Filler;
            s_Filler = null;
        }

        // Listens with a filler of the given content, the platform left unset.
        public static void FillContent(string content)
        {
            StopMetadata();
            s_Filler = metadata => metadata.content = content;
            MemoryProfiler.createMetaData += s_Filler;
        }

        public static void FillMetadata(string content, string platform)
        {
            StopMetadata();
            s_Filler = metadata =>
            {
                metadata.content = content;
                metadata.platform = platform;
            };
            MemoryProfiler.createMetaData += s_Filler;
        }

        // The first callback asks to hear of the next snapshot too.
        public static void AwaitSnapshot()
        {
            MemoryProfiler.SetSnapshotFinishedCallback((path, result) =>
            {
                Hear("first " + path + " " + result);
                MemoryProfiler.SetSnapshotFinishedCallback((p, r) => Hear("second " + p + " " + r));
            });
        }

        static Action<ReflectionProbe, int> s_ProbeChanged;
        static Action<Cubemap> s_DefaultSet;

        public static void ListenToProbes(bool listen)
        {
            ReflectionProbe.reflectionProbeChanged -= s_ProbeChanged;
            ReflectionProbe.defaultReflectionSet -= s_DefaultSet;
            s_ProbeChanged = (probe, code) => Hear("changed " + (probe == null ? "null" : "probe") + " " + code);
            s_DefaultSet = cubemap => Hear("default " + (cubemap == null ? "null" : "cubemap"));
            if (!listen)
                return;
            ReflectionProbe.reflectionProbeChanged += s_ProbeChanged;
            ReflectionProbe.defaultReflectionSet += s_DefaultSet;
        }

        // --- Notifications ---------------------------------------------------------------------

        [MethodImpl(MethodImplOptions.NoInlining)]
        static void MakeNotifications(long pointer)
        {
            new LocalNotification().m_NotificationPtr = new IntPtr(pointer);
            new RemoteNotification().m_NotificationPtr = new IntPtr(pointer + 1);
            new LocalNotification();
        }

        // Wrappers of records 0x40, 0x41 and 0 left to the collector; the runtime finalises them.
        public static string FinaliseNotifications()
        {
            MakeNotifications(0x40);
            for (int i = 0; i < 3; ++i)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
            return LocalNotification.s_ReferenceTicks + " " + new DateTime(LocalNotification.s_ReferenceTicks, DateTimeKind.Utc).ToString("o");
        }

        // --- Particles -------------------------------------------------------------------------

        public static string ParticleLayout()
        {
            Type particle = typeof(ParticleSystem.Particle);
            string[] fields = { "m_Velocity", "m_InitialVelocity", "m_AxisOfRotation", "m_Rotation", "m_AngularVelocity", "m_StartSize", "m_StartColor",
                                "m_RandomSeed", "m_Lifetime", "m_StartLifetime", "m_MeshIndex", "m_Flags" };
            StringBuilder text = new StringBuilder(Marshal.SizeOf(particle).ToString());
            foreach (string field in fields)
                text.Append(' ').Append(Marshal.OffsetOf(particle, field));
            return text.ToString();
        }

        public static void EmitParticles()
        {
            ParticleSystem system = new ParticleSystem();
            system.Emit(new Vector3(1, 2, 3), new Vector3(0, 4, 0), 0.5f, 0, new Color32(10, 20, 30, 40));
            system.Emit(new Vector3(1, 2, 3), new Vector3(0, 4, 0), 0.5f, 2, new Color32(10, 20, 30, 40));
            ParticleSystem.Particle particle = new ParticleSystem.Particle();
            particle.remainingLifetime = 5;
            particle.startLifetime = 3;
            particle.rotation3D = new Vector3(180, 0, 0);
            system.Emit(particle);
            system.Emit(3);
            system.Emit(new ParticleSystem.EmitParams(), 6);
        }

        static Mesh[] s_RendererMeshes;

        // The meshes the renderer's native holds.
        public static Mesh RendererMesh(int index)
        {
            if (s_RendererMeshes == null)
                s_RendererMeshes = new[] { new Mesh(), new Mesh() };
            return s_RendererMeshes[index];
        }

        static string Which(Mesh mesh, Mesh sentinel)
        {
            return ReferenceEquals(mesh, sentinel) ? "sentinel" : ReferenceEquals(mesh, RendererMesh(0)) ? "first" : ReferenceEquals(mesh, RendererMesh(1)) ? "second" : "other";
        }

        // The renderer's meshes written into an array of four; the two slots after them keep
        // their sentinel.
        public static string MeshesOfRenderer()
        {
            Mesh sentinel = new Mesh();
            Mesh[] meshes = { sentinel, sentinel, sentinel, sentinel };
            Mesh[] one = { sentinel };
            int written = new ParticleSystemRenderer().GetMeshes(meshes);
            StringBuilder text = new StringBuilder(written.ToString());
            foreach (Mesh mesh in meshes)
                text.Append(' ').Append(Which(mesh, sentinel));
            return text.Append('|').Append(new ParticleSystemRenderer().GetMeshes(one)).Append(' ').Append(Which(one[0], sentinel)).ToString();
        }

        // --- Analytics -------------------------------------------------------------------------

        static readonly List<Delegate> s_Listeners = new List<Delegate>();

        public static void ListenToAnalytics()
        {
            for (int i = 1; i <= 2; ++i)
            {
                int order = i;
                AnalyticsSessionInfo.SessionStateChangedHandler session = (state, id, time, changed) =>
                    Hear("session" + order + " " + (int)state + " " + id + " " + time + " " + changed);
                RemoteSettings.RemoteSettingsUpdatedHandler updated = () => Hear("updated" + order);
                Action before = () => Hear("before" + order);
                Action<bool, bool, int> completed = (server, changed, response) => Hear("completed" + order + " " + server + " " + changed + " " + response);
                AnalyticsSessionInfo.SessionStateChanged += session;
                RemoteSettings.Updated += updated;
                RemoteSettings.BeforeFetchFromServer += before;
                RemoteSettings.UpdateCompleted += completed;
                s_Listeners.AddRange(new Delegate[] { session, updated, before, completed });
            }
        }

        public static void StopListeningToAnalytics()
        {
            for (int i = 0; i < s_Listeners.Count; i += 4)
            {
                AnalyticsSessionInfo.SessionStateChanged -= (AnalyticsSessionInfo.SessionStateChangedHandler)s_Listeners[i];
                RemoteSettings.Updated -= (RemoteSettings.RemoteSettingsUpdatedHandler)s_Listeners[i + 1];
                RemoteSettings.BeforeFetchFromServer -= (Action)s_Listeners[i + 2];
                RemoteSettings.UpdateCompleted -= (Action<bool, bool, int>)s_Listeners[i + 3];
            }
            s_Listeners.Clear();
        }

        // A configuration object over native object 0x55 whose listener hears its updates.
        public static object ConfigSettings()
        {
            RemoteConfigSettings settings = (RemoteConfigSettings)Activator.CreateInstance(typeof(RemoteConfigSettings), true);
            settings.m_Ptr = new IntPtr(0x55);
            settings.Updated += server => Hear("config " + server);
            return settings;
        }

        public static string DestroyTwice(object settings)
        {
            RemoteConfigSettings config = (RemoteConfigSettings)settings;
            config.Destroy();
            config.Destroy();
            GC.SuppressFinalize(config);
            return config.m_Ptr.ToString();
        }
    }
}
