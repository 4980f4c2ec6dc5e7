using System;
using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.Video;

namespace ScriptingTests
{
    // Managed callers of the video module's face; each answers text.
    public static class VideoPlayerFace
    {
        static string s_Heard;

        static void Invoke(string entry, VideoPlayer player, params object[] further)
        {
            object[] arguments = new object[1 + further.Length];
            arguments[0] = player;
            further.CopyTo(arguments, 1);
            try
            {
                typeof(VideoPlayer).GetMethod(entry, System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic).Invoke(null, arguments);
            }
            catch (System.Reflection.TargetInvocationException raised)
            {
                throw raised.InnerException;
            }
        }

        // "<heard with no subscribers>|<heard with two>|<frame index and seconds as passed>|<a null player>"
        public static string EntryPoints()
        {
            VideoPlayer player = new VideoPlayer();
            s_Heard = "";
            Invoke("InvokePrepareCompletedCallback_Internal", player);
            Invoke("InvokeFrameReadyCallback_Internal", player, 5L);
            string empty = s_Heard;

            player.prepareCompleted = (VideoPlayer source) => s_Heard += "first" + (source == player ? "+" : "-") + " ";
            player.prepareCompleted += (VideoPlayer source) => s_Heard += "second ";
            player.frameReady = (VideoPlayer source, long frame) => s_Heard += "frame " + frame + " ";
            player.clockResyncOccurred = (VideoPlayer source, double seconds) => s_Heard += "resync " + seconds.ToString("R") + " ";
            player.errorReceived = (VideoPlayer source, string message) => s_Heard += "error " + message;
            s_Heard = "";
            Invoke("InvokePrepareCompletedCallback_Internal", player);
            string two = s_Heard;
            s_Heard = "";
            Invoke("InvokeFrameReadyCallback_Internal", player, 9000000000L);
            Invoke("InvokeClockResyncOccurredCallback_Internal", player, 2.25);
            Invoke("InvokeErrorReceivedCallback_Internal", player, "bad");
            string passed = s_Heard;
            string nullPlayer = ModuleFaces.Outcome(() => Invoke("InvokeStartedCallback_Internal", null));
            return empty + "|" + two + "|" + passed + "|" + nullPlayer;
        }
    }

    // Managed callers of the video player: its twelve script calls made on a player by name
    // ("other" is a live player that none of them may change), its texture and preparation as a
    // script polls them, and the order in which it delivers its start and preparation events.
    public static class VideoPlayerCalls
    {
        static readonly Dictionary<string, Action<VideoPlayer>> s_Calls = new Dictionary<string, Action<VideoPlayer>>
        {
            {"source=", p => p.source = VideoSource.Url},
            {"clip=", p => p.clip = null},
            {"texture", p => { VuzadEngine.Object t = p.texture; }},
            {"Prepare", p => p.Prepare()},
            {"isPrepared", p => { bool b = p.isPrepared; }},
            {"playOnAwake=", p => p.playOnAwake = false},
            {"Play", p => p.Play()},
            {"Stop", p => p.Stop()},
            {"isPlaying", p => { bool b = p.isPlaying; }},
            {"EnableAudioTrack", p => p.EnableAudioTrack(0, false)},
            {"audioOutputMode=", p => p.audioOutputMode = VideoAudioOutputMode.None},
            {"SetTargetAudioSource", p => p.SetTargetAudioSource(0, null)},
        };

        public static string Run(string call, VuzadEngine.Object target, VuzadEngine.Object other)
        {
            try
            {
                s_Calls[call]((VideoPlayer)target);
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().FullName + "|" + e.Message;
            }
        }

        // "<texture is null> <isPrepared>" of a live player.
        public static string TextureAndPrepared(VideoPlayer player)
        {
            return (player.texture == null) + " " + player.isPrepared;
        }

        static string s_Heard = "";

        // Records the started and prepare-completed events the player delivers, in order.
        public static void ListenForStartAndPreparation(VideoPlayer player)
        {
            s_Heard = "";
            player.started += source => s_Heard += "started ";
            player.prepareCompleted += source => s_Heard += "prepareCompleted" + (source.isPrepared ? "(prepared) " : " ");
        }

        // What the listener heard so far.
        public static string Heard()
        {
            return s_Heard.TrimEnd();
        }
    }
}
