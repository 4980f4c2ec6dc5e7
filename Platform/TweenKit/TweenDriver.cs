using VuzadEngine;

namespace VuzadTweenKit
{
    // The behaviour that steps the kit's tweens once per frame with the frame's scaled time; its
    // object survives scene loads.
    public sealed class TweenDriver : MonoBehaviour
    {
        internal const string ObjectName = "TweenKitDriver";

        internal static TweenDriver Create()
        {
            var owner = new GameObject(ObjectName);
            Object.DontDestroyOnLoad(owner);
            return owner.AddComponent<TweenDriver>();
        }

        void Update()
        {
            TweenClock.Step(Time.deltaTime);
        }
    }
}
