using System;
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
}
