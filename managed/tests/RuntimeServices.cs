using System;
using System.Text;
using System.Threading;
using Vuzad.Collections;
using Vuzad.Collections.LowLevel.Unsafe;
using Vuzad.Jobs;
using VuzadEngine;
using VuzadEngine.Experimental.GlobalIllumination;
using VuzadEngine.Experimental.Playables;
using VuzadEngine.Experimental.Rendering;

namespace ScriptingTests
{
    // The runtime-service calls, the culling group's delivery and finalizer, the reflection-system
    // hooks and the faces over calls whose engine bodies come later.
    public static unsafe class RuntimeServiceCalls
    {
        static readonly StringBuilder s_Log = new StringBuilder();

        public static string TakeLog()
        {
            string log = s_Log.ToString().TrimEnd();
            s_Log.Length = 0;
            return log;
        }

        // "<connected> <sent>" after every other call of the connection, in a connected player's order.
        public static string PlayerConnection()
        {
            PlayerConnectionInternal.Initialize();
            PlayerConnectionInternal.RegisterInternal("page-turned");
            PlayerConnectionInternal.SendMessage("page-turned", new byte[] {1, 2}, 0);
            PlayerConnectionInternal.PollInternal();
            string answer = PlayerConnectionInternal.IsConnected() + " " + PlayerConnectionInternal.TrySendMessage("page-turned", null, 0);
            PlayerConnectionInternal.UnregisterInternal(null);
            PlayerConnectionInternal.DisconnectAll();
            return answer;
        }

        // "<display count> <main is element 0> <rendering size> <system size>" of the main display.
        public static string DisplaySizes()
        {
            Display main = Display.main;
            return Display.displays.Length + " " + (main == Display.displays[0] && main.nativeDisplay != IntPtr.Zero) + " " + main.renderingWidth + "x" +
                   main.renderingHeight + " " + main.systemWidth + "x" + main.systemHeight;
        }

        public static void Free(IntPtr block, int allocator)
        {
            UnsafeUtility.Free((void*)block, (Allocator)allocator);
        }

        public static void ScheduleBatchedJobs()
        {
            JobHandle.ScheduleBatchedJobs();
        }

        // A group (without a native group) and a handler by kind: 0 none, 1 one that hands over to a
        // second after its first event, 2 one that clears itself after its first event.
        public static CullingGroup NewCullingGroup(IntPtr native, int kind)
        {
            CullingGroup group = new CullingGroup();
            group.m_Ptr = native;
            if (kind == 1)
                group.onStateChanged = e => {
                    s_Log.Append("first " + Text(e) + " ");
                    group.onStateChanged = next => s_Log.Append("second " + Text(next) + " ");
                };
            else if (kind == 2)
                group.onStateChanged = e => {
                    s_Log.Append("first " + Text(e) + " ");
                    group.onStateChanged = null;
                };
            return group;
        }

        static string Text(CullingGroupEvent e)
        {
            return e.index + ":" + (e.wasVisible ? "v" : "-") + e.previousDistance + ">" + (e.isVisible ? "v" : "-") + e.currentDistance;
        }

        // Groups made and dropped on a thread of their own (so that no stack keeps them), then
        // collected with their finalizers run.
        public static void AbandonCullingGroups(IntPtr native)
        {
            Thread maker = new Thread(() => {
                new CullingGroup().m_Ptr = native;
                new CullingGroup();
            });
            maker.Start();
            maker.Join();
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        // The reflection-system hooks as the engine calls them, with two recording systems.
        class CountingSystem : IRuntimeReflectionSystem
        {
            readonly string m_Name;

            public CountingSystem(string name)
            {
                m_Name = name;
            }

            public bool TickRealtimeProbes()
            {
                s_Log.Append("tick " + m_Name + " ");
                return true;
            }

            public void Dispose()
            {
                s_Log.Append("dispose " + m_Name + " ");
            }
        }

        public static IRuntimeReflectionSystem NewReflectionSystem(string name)
        {
            return new CountingSystem(name);
        }

        public static string PlayablesCompareByHandle()
        {
            CameraPlayable a = new CameraPlayable();
            CameraPlayable b = new CameraPlayable();
            a.m_Handle.m_Handle = b.m_Handle.m_Handle = (IntPtr)42;
            a.m_Handle.m_Version = 1;
            b.m_Handle.m_Version = 1;
            bool same = a.Equals(b);
            b.m_Handle.m_Version = 2;
            TextureMixerPlayable mixer = new TextureMixerPlayable();
            MaterialEffectPlayable effect = new MaterialEffectPlayable();
            return same + " " + a.Equals(b) + " " + mixer.Equals(new TextureMixerPlayable()) + " " + effect.Equals(new MaterialEffectPlayable());
        }

        // The light-data callbacks: the default one, and whether SetDelegate(null) restores it.
        public static string LightDelegates()
        {
            Lightmapping.RequestLightsCallback original = Lightmapping.GetDelegate();
            Lightmapping.RequestLightsCallback custom = (lights, output) => s_Log.Append("custom " + lights.Length + " " + output.Length);
            Lightmapping.SetDelegate(custom);
            bool replaced = Lightmapping.GetDelegate() == custom;
            Lightmapping.SetDelegate(null);
            bool restored = Lightmapping.GetDelegate() == original;
            Lightmapping.SetDelegate(custom);
            Lightmapping.ResetDelegate();
            return replaced + " " + restored + " " + (Lightmapping.GetDelegate() == original);
        }

        // Light requests raise until RestoreLightRequests puts the default conversion back.
        public static void RefuseLightRequests()
        {
            Lightmapping.SetDelegate((lights, output) => { throw new InvalidOperationException("light request refused"); });
        }

        // Light requests answered with a realtime record of each light's instance ID and nothing else.
        public static void AcceptLightRequests()
        {
            Lightmapping.SetDelegate((lights, output) => {
                for (int i = 0; i < lights.Length; ++i)
                {
                    LightDataGI entry = new LightDataGI();
                    entry.instanceId = lights[i].GetInstanceID();
                    entry.bakeMode = GILightMode.Realtime;
                    output[i] = entry;
                }
            });
        }

        public static void RestoreLightRequests()
        {
            Lightmapping.ResetDelegate();
        }

        public static string Cubemaps()
        {
            new Cubemap(16, TextureFormat.RGBA32, true);
            new Cubemap(16, TextureFormat.RGBA32, false);
            new Cubemap(8, TextureFormat.RGBA32, 3);
            new Cubemap(8, GraphicsFormat.R8G8B8A8_UNorm, TextureCreationFlags.None);
            new CubemapArray(4, 2, TextureFormat.RGBA32, false);
            new CubemapArray(4, 2, TextureFormat.RGBA32, true, true);
            return TakeLog();
        }

        public static string CubemapRefused()
        {
            try
            {
                new Cubemap(16, TextureFormat.RGBA32, true);
                return "created";
            }
            catch (VuzadException)
            {
                return "VuzadException";
            }
        }

        public static string RenderTextureFormats()
        {
            return (int)GraphicsFormatUtility.GetGraphicsFormat(RenderTextureFormat.ARGB32, RenderTextureReadWrite.Default) + " " +
                   (int)GraphicsFormatUtility.GetGraphicsFormat(RenderTextureFormat.ARGB32, RenderTextureReadWrite.Linear) + " " +
                   (int)GraphicsFormatUtility.GetGraphicsFormat(RenderTextureFormat.ARGB32, RenderTextureReadWrite.sRGB) + " " +
                   GraphicsFormatUtility.IsFlaggedFormat(TextureFormat.RGBA32);
        }

        public static void ImmediateDrawing()
        {
            GL.Begin(7);
            GL.TexCoord2(0.25f, 0.75f);
            GL.Vertex3(1, 2, 3);
            GL.End();
        }

        // A hit test with a depth and one without, on a layer the native stand-in accepts.
        public static string GUILayerHit()
        {
            GUILayer layer = new GUILayer();
            GUIElement hit = layer.HitTest(new Vector3(1.5f, 2.5f, 9.0f));
            GUIElement flat = layer.HitTest(new Vector2(1.5f, 2.5f));
            return hit == null && flat == null ? "null" : "hit";
        }

        public static void Blits()
        {
            Graphics.Blit(null, null);
            Graphics.Blit(null, null, null, 2);
        }

        public static string CursorLock()
        {
            Cursor.lockState = CursorLockMode.Confined;
            return Cursor.lockState.ToString();
        }

        public static string Keyboard()
        {
            TouchScreenKeyboard keyboard = new TouchScreenKeyboard("page", TouchScreenKeyboardType.URL, true, false, true, false, "title", 12);
            TouchScreenKeyboard.hideInput = true;
            keyboard.characterLimit = 20;
            string answer = keyboard.text + " " + keyboard.active + " " + keyboard.status;
            TouchScreenKeyboard other = new TouchScreenKeyboard(null, TouchScreenKeyboardType.Default, false, true, false, true, null, 0);
            answer += " " + other.text;
            int start, length;
            TouchScreenKeyboard.GetSelection(out start, out length);
            TouchScreenKeyboard.SetSelection(start + 1, length + 1);
            return answer + " " + start + "," + length;
        }

        public static string KeyboardSupported() { return TouchScreenKeyboard.isSupported.ToString(); }

        // "<supported> <in place> <can get> <can set> <selection read>", then per selection written
        // "set" or "refused <parameter>".
        public static string KeyboardSelection()
        {
            TouchScreenKeyboard keyboard = TouchScreenKeyboard.Open("page", TouchScreenKeyboardType.Default, false, false, false, false, "", 0);
            RangeInt read = keyboard.selection;
            string answer = TouchScreenKeyboard.isSupported + " " + TouchScreenKeyboard.allowsInPlaceEditing + " " + keyboard.canGetSelection + " " +
                            keyboard.canSetSelection + " " + read.start + "," + read.length;
            RangeInt[] ranges = {new RangeInt(0, 6), new RangeInt(1, 6), new RangeInt(-1, 0), new RangeInt(0, -1), new RangeInt(int.MaxValue, 1), new RangeInt(6, 0)};
            foreach (RangeInt range in ranges)
            {
                try
                {
                    keyboard.selection = range;
                    answer += " set";
                }
                catch (ArgumentOutOfRangeException exception)
                {
                    answer += " refused " + exception.ParamName;
                }
            }
            return answer;
        }
    }
}
