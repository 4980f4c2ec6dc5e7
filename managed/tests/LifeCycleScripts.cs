using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using VuzadEngine;

namespace ScriptingTests
{
    // The record the life-cycle scripts write and the switches the tests set.
    public static class LifeLog
    {
        static List<string> s_Events = new List<string>();
        public static bool throwInAwake;
        public static bool disableInAwake;
        public static bool destroyInAwake;
        public static bool destroyInMessage;
        public static bool destroyInMain;

        public static void Add(string entry)
        {
            s_Events.Add(entry);
        }

        // The entries so far, joined by ",", and a fresh record.
        public static string Take()
        {
            string text = string.Join(",", s_Events.ToArray());
            s_Events.Clear();
            return text;
        }

        // Turns the named switch on.
        public static void Switch(string name)
        {
            typeof(LifeLog).GetField(name).SetValue(null, true);
        }

        public static void Reset()
        {
            s_Events.Clear();
            throwInAwake = false;
            disableInAwake = false;
            destroyInAwake = false;
            destroyInMessage = false;
            destroyInMain = false;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DisableHost(MonoBehaviour behaviour);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyHostGameObject(MonoBehaviour behaviour);
    }

    public class LifeScript : MonoBehaviour
    {
        public int m_Counter = 7;

        public void SetCounter(int value) { m_Counter = value; }

        void Awake()
        {
            LifeLog.Add("Awake " + m_Counter);
            if (LifeLog.throwInAwake)
                throw new InvalidOperationException("Awake failed");
            if (LifeLog.disableInAwake)
                LifeLog.DisableHost(this);
            if (LifeLog.destroyInAwake)
                LifeLog.DestroyHostGameObject(this);
        }

        void OnEnable() { LifeLog.Add("OnEnable"); }
        void OnEnableINTERNAL() { LifeLog.Add("OnEnableINTERNAL"); }
        void Main()
        {
            LifeLog.Add("Main");
            if (LifeLog.destroyInMain)
                LifeLog.DestroyHostGameObject(this);
        }
        void Start() { LifeLog.Add("Start"); }
        void Update() { LifeLog.Add("Update"); }
        void LateUpdate() { LifeLog.Add("LateUpdate"); }
        void OnRenderObject() { LifeLog.Add("OnRenderObject"); }
        void OnDisable() { LifeLog.Add("OnDisable"); }
        void OnDisableINTERNAL() { LifeLog.Add("OnDisableINTERNAL"); }
        void OnDestroy() { LifeLog.Add("OnDestroy"); }

        // Called by name.
        void TakeInt(int value) { LifeLog.Add("int " + value); }
        void TakeFloat(float value) { LifeLog.Add("float " + value); }
        void TakeDouble(double value) { LifeLog.Add("double " + value); }
        void TakeString(string value) { LifeLog.Add("string " + value); }
        void TakeObject(object value) { LifeLog.Add("object " + value); }
        void TakeList(List<int> value) { LifeLog.Add("list " + value.Count); }
        void TakeTwo(int a, int b) { LifeLog.Add("two"); }
        void Ping()
        {
            LifeLog.Add("Ping");
            if (LifeLog.destroyInMessage)
                LifeLog.DestroyHostGameObject(this);
        }
        void Tick() { LifeLog.Add("Tick"); }

        // The script-callable entries, from script code.
        public string UseEntries()
        {
            InvokeDelayed("Tick", 0.0f);
            bool pending = IsInvoking("Tick");
            CancelInvoke("Tick");
            bool cancelled = !IsInvoking("Tick");
            useGUILayout = false;
            return pending + "," + cancelled + "," + useGUILayout + "," + GetScriptClassName();
        }
        void OnLifeInt(int value) { LifeLog.Add("OnLifeInt " + value); }
        void OnLifeQuiet() { LifeLog.Add("OnLifeQuiet"); }
        void OnLifeObject(string value) { LifeLog.Add("OnLifeObject " + value); }
        void Tock() { LifeLog.Add("Tock"); }
    }

    public class GuiScript : MonoBehaviour
    {
        void OnGUI() { LifeLog.Add("OnGUI"); }
    }

    // A second receiver of messages by name.
    public class OtherLifeScript : MonoBehaviour
    {
        void Ping() { LifeLog.Add("Other Ping"); }
    }

    // Refers to another script component, which a file may store before or after it.
    public class PartnerScript : MonoBehaviour
    {
        public PartnerScript m_Partner;

        public void SetPartner(PartnerScript partner) { m_Partner = partner; }
        public PartnerScript GetPartner() { return m_Partner; }
    }

    public class LifeAsset : ScriptableObject
    {
        void Awake() { LifeLog.Add("Asset Awake"); }
        void OnEnable() { LifeLog.Add("Asset OnEnable"); }
        void OnDisable() { LifeLog.Add("Asset OnDisable"); }
        void OnDestroy() { LifeLog.Add("Asset OnDestroy"); }
    }

    // Counts its constructor's runs.
    public class CountedAsset : ScriptableObject
    {
        internal static int s_Constructed;

        public CountedAsset() { ++s_Constructed; }
    }

    public static class LifeAssets
    {
        public static ScriptableObject ByNew() { return new LifeAsset(); }
        public static ScriptableObject ByType() { return ScriptableObject.CreateInstance(typeof(LifeAsset)); }

        // The class of what a creation of the type answers, or "null".
        public static string CreatedClass(System.Type type)
        {
            ScriptableObject created = ScriptableObject.CreateInstance(type);
            return created == null ? "null" : created.GetType().FullName;
        }

        // "<constructor runs> <alive> <null once destroyed>" of an asset made by new or by the
        // generic creation; then whether a creation of no type answers null.
        public static string ConstructAndDestroy(bool byNew)
        {
            CountedAsset.s_Constructed = 0;
            CountedAsset asset = byNew ? new CountedAsset() : ScriptableObject.CreateInstance<CountedAsset>();
            string answer = CountedAsset.s_Constructed + " " + (asset != null);
            VuzadEngine.Object.DestroyImmediate(asset);
            return answer + " " + (asset == null) + " " + (ScriptableObject.CreateInstance(null) == null);
        }
    }
}

namespace ScriptingTests
{
    // The per-frame script of the update benchmark.
    public class UpdateCounter : MonoBehaviour
    {
        public int m_Updates;

        void Update() { ++m_Updates; }
    }
}
