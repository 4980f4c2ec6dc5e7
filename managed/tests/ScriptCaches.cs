using System;
using System.Collections;
using VuzadEngine;

namespace ScriptingTests
{
    // Script classes whose engine-called and message methods the script cache finds and checks.
    public class CoroutineStart : MonoBehaviour
    {
        IEnumerator Start() { yield return null; }
    }

    public class PlainStart : MonoBehaviour
    {
        void Start() { }
    }

    public class CoroutineUpdate : MonoBehaviour
    {
        IEnumerator Update() { yield return null; }
    }

    public class AwakeWithParameter : MonoBehaviour
    {
        void Awake(int value) { }
    }

    // Of two methods of one name, the first declared counts.
    public class AwakeOverloads : MonoBehaviour
    {
        void Awake(int value) { }
        void Awake() { }
    }

    public class OneParameterRenderImage : MonoBehaviour
    {
        void OnRenderImage(object source) { }
    }

    // An image filter over render textures, and one whose source no render texture fits.
    public class RenderTextureRenderImage : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination) { }
    }

    public class TextureRenderImage : MonoBehaviour
    {
        void OnRenderImage(Texture2D source, RenderTexture destination) { }
    }

    public class UpdatingBase : MonoBehaviour
    {
        protected void Update() { }
        void LateUpdate() { }
    }

    public class HidingUpdate : UpdatingBase
    {
        new void Update() { }
    }

    public class StaticUpdate : MonoBehaviour
    {
        static void Update() { }
    }

    public abstract class AbstractScript : MonoBehaviour
    {
        void Update() { }
    }

    public class GenericScript<T> : MonoBehaviour
    {
        void Update() { }
    }

    public class ScriptAsset : ScriptableObject
    {
        void OnEnable() { }
    }

    public class NotAScript
    {
        void Update() { }
    }

    public class AudioFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels) { }
    }

    public class ObjectAudioFilter : MonoBehaviour
    {
        void OnAudioFilterRead(object data, object channels) { }
    }

    public class WrongAudioFilter : MonoBehaviour
    {
        void OnAudioFilterRead(int[] data, int channels) { }
    }

    public class ModuleMethodScript : MonoBehaviour
    {
        void OnTestModuleMethod() { }
    }

    // Message methods, one case per class.
    public class FloatMessage : MonoBehaviour
    {
        void OnTestFloat(float force) { }
    }

    public class IntMessage : MonoBehaviour
    {
        void OnTestFloat(int force) { }
    }

    public class RefMessage : MonoBehaviour
    {
        void OnTestFloat(ref float force) { }
    }

    public class OutMessage : MonoBehaviour
    {
        void OnTestFloat(out float force) { force = 0; }
    }

    public class ObjectMessage : MonoBehaviour
    {
        void OnTestFloat(object force) { }
    }

    public class TwoParameterMessage : MonoBehaviour
    {
        void OnTestFloat(float force, float torque) { }
    }

    public class NoParameterMessageWithParameter : MonoBehaviour
    {
        void OnTestNoParameter(int value) { }
    }

    public class GameObjectMessage : MonoBehaviour
    {
        void OnTestGameObject(VuzadEngine.GameObject other) { }
    }

    public class EngineObjectMessage : MonoBehaviour
    {
        void OnTestGameObject(VuzadEngine.Object other) { }
    }

    public class ComponentMessage : MonoBehaviour
    {
        void OnTestGameObject(VuzadEngine.Component other) { }
    }

    public class LevelLoadedScript : MonoBehaviour
    {
        void OnLevelWasLoaded(int level) { }
    }

    public class NamedParameterScript : MonoBehaviour
    {
        void OnTestNamedParameter(VuzadEngine.Transform transform) { }
    }

    public class UnnamedParameterScript : MonoBehaviour
    {
        void OnTestNamedParameter(VuzadEngine.GameObject other) { }
    }

    public class AnyObjectScript : MonoBehaviour
    {
        void OnTestAnyObject(string text) { }
    }

    public class NativeOnlyMessageScript : MonoBehaviour
    {
        void OnTestNativeOnly() { }
    }

    // Lookups by name through base classes.
    public class LookupBase
    {
        public void BaseMethod() { }
        public static void StaticMethod() { }
    }

    public class LookupDerived : LookupBase
    {
        public void DerivedMethod() { }
    }

    public static class ScriptCacheClasses
    {
        public static Type ClosedGeneric() { return typeof(GenericScript<int>); }
    }
}
