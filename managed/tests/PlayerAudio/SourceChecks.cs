using System;
using System.Reflection;
using VuzadEngine;

namespace PlayerAudioFixture
{
    // Runs the audio source's script calls once on its own silent source and prints what they did:
    // the clip's wrapper, pitches that are not finite, a one-shot without a clip, a cleared clip, a
    // delayed play and a source that was destroyed.
    public class SourceChecks : MonoBehaviour
    {
        public AudioSource source;

        void Start()
        {
            source.volume = 0.0f;
            Debug.Log("same clip wrapper " + ((object)source.clip == (object)source.clip) + " length " + source.clip.length);
            float before = source.pitch;
            source.pitch = float.PositiveInfinity;
            source.pitch = float.NegativeInfinity;
            source.pitch = float.NaN;
            Debug.Log("pitch kept " + (source.pitch == before));
            MethodInfo helper = typeof(AudioSource).GetMethod("PlayOneShotHelper", BindingFlags.NonPublic | BindingFlags.Static);
            try
            {
                helper.Invoke(null, new object[] { source, null, 1.0f });
                Debug.Log("one-shot without a clip raised nothing");
            }
            catch (TargetInvocationException e)
            {
                Debug.Log("one-shot without a clip raised " + e.InnerException.GetType().Name);
            }
            source.Play(44100);
            source.Stop();
            source.clip = null;
            Debug.Log("clip after clearing is null " + (source.clip == null));
            AudioSource gone = new GameObject("Gone").AddComponent<AudioSource>();
            DestroyImmediate(gone);
            try
            {
                gone.volume = 0.5f;
                Debug.Log("a destroyed source raised nothing");
            }
            catch (NullReferenceException e)
            {
                Debug.Log("a destroyed source raised " + e.GetType().Name);
            }
        }
    }
}
