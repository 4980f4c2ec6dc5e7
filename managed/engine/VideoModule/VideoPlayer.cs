using System;
using System.Runtime.CompilerServices;
using VuzadEngine.Playables;

// The test assembly reaches the module's internals.
[assembly: InternalsVisibleTo("ScriptingRuntimeTests")]

namespace VuzadEngine.Video
{
    // Where a player takes its content from.
    public enum VideoSource
    {
        VideoClip = 0,
        Url = 1,
    }

    // Where a player sends its audio tracks: nowhere, to their target audio sources, or straight out.
    public enum VideoAudioOutputMode
    {
        None = 0,
        AudioSource = 1,
        Direct = 2,
    }

    // A video asset.
    public sealed class VideoClip : Object
    {
        private VideoClip()
        {
        }
    }

    // The script side of the engine's video player component: property writes and commands go to
    // the component; the engine raises the events through the static entry points below.
    public sealed partial class VideoPlayer : Behaviour
    {
        public delegate void VideoPlayerEvent(VideoPlayer source);
        public delegate void VideoPlayerFrameEvent(VideoPlayer source, long frameIdx);
        public delegate void VideoPlayerErrorEvent(VideoPlayer source, string message);
        public delegate void VideoPlayerTimeEvent(VideoPlayer source, double seconds);

        // One delegate per event; the class has no subscribe operation of its own.
#pragma warning disable 0649
        internal VideoPlayerEvent prepareCompleted;
        internal VideoPlayerEvent loopPointReached;
        internal VideoPlayerEvent started;
        internal VideoPlayerEvent frameDropped;
        internal VideoPlayerEvent seekCompleted;
        internal VideoPlayerFrameEvent frameReady;
        internal VideoPlayerErrorEvent errorReceived;
        internal VideoPlayerTimeEvent clockResyncOccurred;
#pragma warning restore 0649

        static void InvokePrepareCompletedCallback_Internal(VideoPlayer source)
        {
            if (source.prepareCompleted != null)
                source.prepareCompleted(source);
        }

        static void InvokeLoopPointReachedCallback_Internal(VideoPlayer source)
        {
            if (source.loopPointReached != null)
                source.loopPointReached(source);
        }

        static void InvokeStartedCallback_Internal(VideoPlayer source)
        {
            if (source.started != null)
                source.started(source);
        }

        static void InvokeFrameDroppedCallback_Internal(VideoPlayer source)
        {
            if (source.frameDropped != null)
                source.frameDropped(source);
        }

        static void InvokeSeekCompletedCallback_Internal(VideoPlayer source)
        {
            if (source.seekCompleted != null)
                source.seekCompleted(source);
        }

        static void InvokeFrameReadyCallback_Internal(VideoPlayer source, long frameIdx)
        {
            if (source.frameReady != null)
                source.frameReady(source, frameIdx);
        }

        static void InvokeErrorReceivedCallback_Internal(VideoPlayer source, string errorStr)
        {
            if (source.errorReceived != null)
                source.errorReceived(source, errorStr);
        }

        static void InvokeClockResyncOccurredCallback_Internal(VideoPlayer source, double seconds)
        {
            if (source.clockResyncOccurred != null)
                source.clockResyncOccurred(source, seconds);
        }
    }
}

namespace VuzadEngine.Experimental.Video
{
    // The playable of a video clip: one playable handle.
    public struct VideoClipPlayable : IEquatable<VideoClipPlayable>
    {
#pragma warning disable 0649
        PlayableHandle m_Handle;
#pragma warning restore 0649

        public PlayableHandle GetHandle()
        {
            return m_Handle;
        }

        public bool Equals(VideoClipPlayable other)
        {
            return GetHandle() == other.GetHandle();
        }
    }
}
