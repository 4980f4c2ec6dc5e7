using System;
using System.Collections.Generic;
using Stopwatch = System.Diagnostics.Stopwatch;
using System.Runtime.InteropServices;
using VuzadEngine.Events;

namespace VuzadEngine
{
    // The native side of the player connection, in the order of its operations.
    internal interface IPlayerConnectionBackend
    {
        void Initialize();
        void DisconnectAll();
        void SendMessage(Guid messageId, byte[] data, int playerId);
        bool TrySendMessage(Guid messageId, byte[] data, int playerId);
        void Poll();
        void RegisterInternal(Guid messageId);
        void UnregisterInternal(Guid messageId);
        bool IsConnected();
    }

    // Forwards to the engine's player-connection calls; message ids travel as their text.
    public partial class PlayerConnectionInternal : IPlayerConnectionBackend
    {
        static string IdText(Guid messageId)
        {
            return messageId.ToString("N");
        }

        static void CheckId(Guid messageId)
        {
            if (messageId == Guid.Empty)
                throw new ArgumentException("A message id must not be the empty GUID");
        }

        void IPlayerConnectionBackend.Initialize() { Initialize(); }
        bool IPlayerConnectionBackend.IsConnected() { return IsConnected(); }
        void IPlayerConnectionBackend.DisconnectAll() { DisconnectAll(); }
        void IPlayerConnectionBackend.Poll() { PollInternal(); }
        void IPlayerConnectionBackend.RegisterInternal(Guid messageId) { RegisterInternal(IdText(messageId)); }
        void IPlayerConnectionBackend.UnregisterInternal(Guid messageId) { UnregisterInternal(IdText(messageId)); }

        void IPlayerConnectionBackend.SendMessage(Guid messageId, byte[] data, int playerId)
        {
            CheckId(messageId);
            SendMessage(IdText(messageId), data, playerId);
        }

        bool IPlayerConnectionBackend.TrySendMessage(Guid messageId, byte[] data, int playerId)
        {
            CheckId(messageId);
            return TrySendMessage(IdText(messageId), data, playerId);
        }
    }
}

namespace VuzadEngine.Networking.PlayerConnection
{
    // One received message: the sending peer and the bytes (null for an empty message).
    public class ConnectionMessageArgs
    {
        public int playerId;
        public byte[] data;
    }

    [Serializable]
    public class ConnectionMessageEvent : VuzadEvent<ConnectionMessageArgs>
    {
    }

    [Serializable]
    public class PlayerIdEvent : VuzadEvent<int>
    {
    }

    // The subscribers of one message id; the id is kept as the GUID's default text.
    [Serializable]
    public class MessageSubscription
    {
        [SerializeField] string m_MessageTypeId;
        [SerializeField] internal int m_SubscriberCount;
        [SerializeField] internal ConnectionMessageEvent m_MessageCallback = new ConnectionMessageEvent();

        public Guid MessageTypeId
        {
            get { return new Guid(m_MessageTypeId); }
            set { m_MessageTypeId = value.ToString(); }
        }
    }

    // The message subscriptions and the connect and disconnect events.
    [Serializable]
    public class PlayerConnectionEvents
    {
        [SerializeField] internal List<MessageSubscription> m_MessageTypeSubscribers = new List<MessageSubscription>();
        [SerializeField] internal PlayerIdEvent m_ConnectionEvent = new PlayerIdEvent();
        [SerializeField] internal PlayerIdEvent m_DisconnectionEvent = new PlayerIdEvent();

        public void InvokeMessageIdSubscribers(Guid messageId, byte[] data, int playerId)
        {
            List<MessageSubscription> matching = m_MessageTypeSubscribers.FindAll(s => s.MessageTypeId == messageId);
            if (matching.Count == 0)
            {
                Debug.LogError("No actions found for messageId: " + messageId);
                return;
            }
            ConnectionMessageArgs args = new ConnectionMessageArgs { playerId = playerId, data = data };
            using (List<MessageSubscription>.Enumerator subscriptions = matching.GetEnumerator())
            {
                while (subscriptions.MoveNext())
                    subscriptions.Current.m_MessageCallback.Invoke(args);
            }
        }

        public ConnectionMessageEvent AddAndCreate(Guid messageId)
        {
            MessageSubscription subscription = m_MessageTypeSubscribers.Find(s => s.MessageTypeId == messageId);
            if (subscription == null)
            {
                subscription = new MessageSubscription { MessageTypeId = messageId };
                m_MessageTypeSubscribers.Add(subscription);
            }
            subscription.m_SubscriberCount++;
            return subscription.m_MessageCallback;
        }

        public void UnregisterManagedCallback(Guid messageId, VuzadEventCallback<ConnectionMessageArgs> callback)
        {
            MessageSubscription subscription = m_MessageTypeSubscribers.Find(s => s.MessageTypeId == messageId);
            if (subscription == null)
                return;
            subscription.m_SubscriberCount--;
            subscription.m_MessageCallback.RemoveListener(callback);
            if (subscription.m_SubscriberCount <= 0)
                m_MessageTypeSubscribers.Remove(subscription);
        }

        internal bool HasSubscribers(Guid messageId)
        {
            return m_MessageTypeSubscribers.Exists(s => s.MessageTypeId == messageId);
        }
    }

    // The channel between a running player and a development host: messages by GUID, peers by
    // player id. One instance, created on first use; the native side answers as it can.
    [Serializable]
    public class PlayerConnection : ScriptableObject
    {
        internal static IPlayerConnectionBackend s_Backend;
        static PlayerConnection s_Instance;

        [SerializeField] PlayerConnectionEvents m_PlayerEditorConnectionEvents = new PlayerConnectionEvents();
        [SerializeField] List<int> m_ConnectedPlayers = new List<int>();
        bool m_IsInitilized;

        // A backend made for each use when none is set.
        static IPlayerConnectionBackend Backend
        {
            get { return s_Backend ?? new PlayerConnectionInternal(); }
        }

        public static PlayerConnection instance
        {
            get
            {
                if (s_Instance == null)
                    return CreateInstance();
                return s_Instance;
            }
        }

        public bool isConnected
        {
            get { return Backend.IsConnected(); }
        }

        static PlayerConnection CreateInstance()
        {
            s_Instance = ScriptableObject.CreateInstance<PlayerConnection>();
            s_Instance.hideFlags = (HideFlags)61;
            return s_Instance;
        }

        public void OnEnable()
        {
            if (m_IsInitilized)
                return;
            m_IsInitilized = true;
            Backend.Initialize();
        }

        static void CheckId(Guid messageId)
        {
            if (messageId == Guid.Empty)
                throw new ArgumentException("Cant be Guid.Empty", "messageId");
        }

        public void Register(Guid messageId, VuzadEventCallback<ConnectionMessageArgs> callback)
        {
            CheckId(messageId);
            if (!m_PlayerEditorConnectionEvents.HasSubscribers(messageId))
                Backend.RegisterInternal(messageId);
            m_PlayerEditorConnectionEvents.AddAndCreate(messageId).AddListener(callback);
        }

        public void Unregister(Guid messageId, VuzadEventCallback<ConnectionMessageArgs> callback)
        {
            m_PlayerEditorConnectionEvents.UnregisterManagedCallback(messageId, callback);
            if (!m_PlayerEditorConnectionEvents.HasSubscribers(messageId))
                Backend.UnregisterInternal(messageId);
        }

        // Hears every peer connected so far, in connection order, then each later one.
        public void RegisterConnection(VuzadEventCallback<int> callback)
        {
            foreach (int playerId in m_ConnectedPlayers)
                callback(playerId);
            m_PlayerEditorConnectionEvents.m_ConnectionEvent.AddListener(callback);
        }

        public void RegisterDisconnection(VuzadEventCallback<int> callback)
        {
            m_PlayerEditorConnectionEvents.m_DisconnectionEvent.AddListener(callback);
        }

        public void Send(Guid messageId, byte[] data)
        {
            CheckId(messageId);
            Backend.SendMessage(messageId, data, 0);
        }

        public bool TrySend(Guid messageId, byte[] data)
        {
            CheckId(messageId);
            return Backend.TrySendMessage(messageId, data, 0);
        }

        // Polls the native side until a message of the id arrives or the time is up; no sleep
        // between polls. The time is measured on the system's steady clock, as every blocking
        // wait is: the date and time stand still on the virtual clock while a frame runs.
        public bool BlockUntilRecvMsg(Guid messageId, int millisecondTimeout)
        {
            bool received = false;
            VuzadEventCallback<ConnectionMessageArgs> callback = args => received = true;
            Register(messageId, callback);
            Stopwatch waited = Stopwatch.StartNew();
            while (!(waited.Elapsed.TotalMilliseconds >= millisecondTimeout || received))
                Backend.Poll();
            Unregister(messageId, callback);
            return received;
        }

        public void DisconnectAll()
        {
            Backend.DisconnectAll();
        }

        // Engine entry: a message of size bytes at data from a peer.
        static void MessageCallbackInternal(IntPtr data, ulong size, ulong guid, string messageId)
        {
            byte[] bytes = null;
            if (size > 0)
            {
                bytes = new byte[checked((long)size)];
                Marshal.Copy(data, bytes, 0, bytes.Length);
            }
            instance.m_PlayerEditorConnectionEvents.InvokeMessageIdSubscribers(new Guid(messageId), bytes, (int)guid);
        }

        // Engine entry.
        static void ConnectedCallbackInternal(int playerId)
        {
            instance.m_ConnectedPlayers.Add(playerId);
            instance.m_PlayerEditorConnectionEvents.m_ConnectionEvent.Invoke(playerId);
        }

        // Engine entry.
        static void DisconnectedCallback(int playerId)
        {
            instance.m_ConnectedPlayers.Remove(playerId);
            instance.m_PlayerEditorConnectionEvents.m_DisconnectionEvent.Invoke(playerId);
        }
    }
}
