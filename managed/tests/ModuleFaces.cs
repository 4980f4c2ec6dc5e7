using System;
using System.Runtime.InteropServices;
using Vuzad.Collections;
using Vuzad.Collections.LowLevel.Unsafe;
using VuzadEngine;
using VuzadEngine.Animations;
using VuzadEngine.Assertions;
using VuzadEngine.Experimental.Audio;
using VuzadEngine.Playables;

namespace ScriptingTests
{
    // Managed callers of the animation and audio modules' faces and of the native-memory, playable
    // and assertion generics, over natives the test registers; each answers text.
    public static class ModuleFaces
    {
        [StructLayout(LayoutKind.Sequential, Size = 88)]
        struct Record88
        {
            public byte first;
        }

        struct Record12
        {
            public int a, b, c;
        }

        // "ok", or the name of the exception class the call raised.
        internal static string Outcome(Action call)
        {
            try
            {
                call();
                return "ok";
            }
            catch (Exception exception)
            {
                return exception.GetType().Name;
            }
        }

        public static string Hashes()
        {
            return Animator.StringToHash(null) + " " + Animator.StringToHash("") + " " + Animator.StringToHash("123456789");
        }

        public static void AnimatorCalls(Animator animator)
        {
            animator.Play("Idle");
            animator.Play("Run", 2, 0.5f);
            animator.SetBool("Open", true);
            animator.SetTrigger("Jump");
            animator.ResetTrigger("Jump");
            animator.speed = 1.5f;
        }

        internal static PlayableHandle Handle(long pointer, uint version)
        {
            PlayableHandle handle = new PlayableHandle();
            handle.m_Handle = new IntPtr(pointer);
            handle.m_Version = version;
            return handle;
        }

        // A handle from "<node address>:<version>".
        static PlayableHandle Handle(string text)
        {
            string[] parts = text.Split(':');
            return Handle(long.Parse(parts[0]), uint.Parse(parts[1]));
        }

        // Over two live controller-typed playables: "<set on a valid one> <set on an invalid one>
        // <wrap as another type> <equal copies> <other version> <null value's handle is null>"
        public static string ControllerPlayables(string first, string second)
        {
            PlayableHandle firstHandle = Handle(first);
            PlayableHandle secondHandle = Handle(second);
            AnimatorControllerPlayable valid = new AnimatorControllerPlayable(firstHandle);
            AnimatorControllerPlayable invalid = new AnimatorControllerPlayable(PlayableHandle.Null);
            string setValid = Outcome(() => valid.SetHandle(secondHandle));
            string setInvalid = Outcome(() => invalid.SetHandle(secondHandle));
            string wrapOther = Outcome(() => new AnimationMixerPlayable(firstHandle));
            AnimatorControllerPlayable copy = valid;
            // Bit 0 of a version does not count for validity: the same node at the next version.
            AnimatorControllerPlayable otherVersion = new AnimatorControllerPlayable(Handle(firstHandle.m_Handle.ToInt64(), firstHandle.m_Version + 1));
            return setValid + " " + setInvalid + " " + (invalid.GetHandle() == secondHandle) + " " + wrapOther + " " + valid.Equals(copy) + " " +
                   valid.Equals(otherVersion) + " " + (AnimationMixerPlayable.Null.GetHandle() == PlayableHandle.Null);
        }

        public static string OverrideInvalidation()
        {
            return Outcome(() => AnimatorOverrideController.OnInvalidateOverrideController(null));
        }

        // Which bytes of the native block an element read saw and an element write changed.
        public static unsafe string ElementAccess()
        {
            byte* block = (byte*)Marshal.AllocHGlobal(256);
            try
            {
                for (int i = 0; i < 256; ++i)
                    block[i] = (byte)i;
                Record12 read = UnsafeUtility.ReadElement<Record12>(block, 2);
                int[] first = {read.a & 0xFF, (read.c >> 24) & 0xFF};
                Record88 value = new Record88();
                UnsafeUtility.WriteElement<Record88>(block, 1, value);
                int firstZero = -1, lastZero = -1;
                for (int i = 0; i < 256; ++i)
                {
                    if (block[i] != 0 || i == 0)
                        continue;
                    if (firstZero < 0)
                        firstZero = i;
                    lastZero = i;
                }
                NativeArray<int> empty = NativeArray<int>.WrapExistingData(block, 0, Allocator.Persistent);
                bool keeps = (byte*)empty.m_Buffer == block && empty.m_AllocatorLabel == Allocator.Persistent && empty.Length == 0;
                return first[0] + "-" + first[1] + " " + firstZero + "-" + lastZero + " " + keeps;
            }
            finally
            {
                Marshal.FreeHGlobal((IntPtr)block);
            }
        }

        // "<3 and 3> <3 and 4: message>"
        public static string Assertions()
        {
            string same = Outcome(() => Assert.AreEqual(3, 3));
            try
            {
                Assert.AreEqual(3, 4);
                return same + " no failure";
            }
            catch (AssertionException exception)
            {
                return same + " " + (exception.Message == AssertionMessageUtil.GetEqualityMessage(4, 3, true)) + " " + exception.Message;
            }
        }

        public static void AudioCalls()
        {
            AudioSource source = new AudioSource();
            AudioClip clip = new AudioClip();
            clip.m_CachedPtr = new IntPtr(8);
            source.PlayOneShot(null);
            source.PlayOneShot(clip);
            source.PlayOneShot(clip, 0.25f);
            source.Stop();
            source.Play();
            source.pitch = source.pitch + 1.0f;
        }

        // "<clip callbacks unset> <set> <settings handler>"
        public static string AudioCallbacks()
        {
            AudioClip clip = new AudioClip();
            string calls = "";
            clip.InvokePCMReaderCallback_Internal(new float[2]);
            clip.InvokePCMSetPositionCallback_Internal(7);
            clip.m_PCMReaderCallback = data => calls += "read " + data.Length + " ";
            clip.m_PCMSetPositionCallback = position => calls += "position " + position + " ";
            clip.InvokePCMReaderCallback_Internal(new float[2]);
            clip.InvokePCMSetPositionCallback_Internal(7);
            AudioSettings.AudioConfigurationChangeHandler handler = changed => calls += "changed " + changed;
            AudioSettings.OnAudioConfigurationChanged += handler;
            AudioSettings.InvokeOnAudioConfigurationChanged(true);
            AudioSettings.OnAudioConfigurationChanged -= handler;
            return calls;
        }

        public static void SampleProviders()
        {
            new AudioSampleProvider(0, null).Dispose();
            AudioSampleProvider owned = new AudioSampleProvider(5, new AudioClip { m_CachedPtr = new IntPtr(8) });
            owned.Dispose();
            owned.Dispose();
            new AudioSampleProvider(6, null).Dispose();
        }
    }
}
