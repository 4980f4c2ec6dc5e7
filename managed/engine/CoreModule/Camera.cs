using System;

namespace VuzadEngine
{
    [Flags]
    public enum DepthTextureMode
    {
        None = 0,
        Depth = 1,
        DepthNormals = 2,
        MotionVectors = 4,
    }

    // A view into the scene: its projection, viewport and the conversions between world, screen
    // and viewport points. The value-type members cross to the engine by address.
    public partial class Camera : Behaviour
    {
        // 0 and 1 select a stereo eye; Mono (and any larger value) the ordinary camera.
        public enum MonoOrStereoscopicEye
        {
            Left = 0,
            Right = 1,
            Mono = 2,
        }

        const string kArrayTooShortMessage = "Camera array is too small to hold every camera.";

        public delegate void CameraCallback(Camera cam);

        // Raised by the engine around culling and rendering, on its own thread; null until set.
        public static CameraCallback onPreCull;
        public static CameraCallback onPreRender;
        public static CameraCallback onPostRender;

        // Reads the callback once and calls it when set.
        static void Fire(CameraCallback callback, Camera cam)
        {
            if (callback != null)
                callback(cam);
        }

        static void FireOnPreCull(Camera cam)
        {
            Fire(onPreCull, cam);
        }

        static void FireOnPreRender(Camera cam)
        {
            Fire(onPreRender, cam);
        }

        static void FireOnPostRender(Camera cam)
        {
            Fire(onPostRender, cam);
        }

        public Color backgroundColor
        {
            get
            {
                Color ret = default(Color);
                get_backgroundColor_Injected(out ret);
                return ret;
            }
            set { set_backgroundColor_Injected(ref value); }
        }

        public Rect rect
        {
            get
            {
                Rect ret = default(Rect);
                get_rect_Injected(out ret);
                return ret;
            }
            set { set_rect_Injected(ref value); }
        }

        public Rect pixelRect
        {
            get
            {
                Rect ret = default(Rect);
                get_pixelRect_Injected(out ret);
                return ret;
            }
            set { set_pixelRect_Injected(ref value); }
        }

        public Vector3 WorldToScreenPoint(Vector3 position)
        {
            return WorldToScreenPoint(position, MonoOrStereoscopicEye.Mono);
        }

        public Vector3 WorldToScreenPoint(Vector3 position, MonoOrStereoscopicEye eye)
        {
            Vector3 ret = default(Vector3);
            WorldToScreenPoint_Injected(ref position, eye, out ret);
            return ret;
        }

        public Vector3 ScreenToWorldPoint(Vector3 position)
        {
            return ScreenToWorldPoint(position, MonoOrStereoscopicEye.Mono);
        }

        public Vector3 ScreenToWorldPoint(Vector3 position, MonoOrStereoscopicEye eye)
        {
            Vector3 ret = default(Vector3);
            ScreenToWorldPoint_Injected(ref position, eye, out ret);
            return ret;
        }

        public Vector3 ScreenToViewportPoint(Vector3 position)
        {
            Vector3 ret = default(Vector3);
            ScreenToViewportPoint_Injected(ref position, out ret);
            return ret;
        }

        public Ray ScreenPointToRay(Vector3 position)
        {
            return ScreenPointToRay(position, MonoOrStereoscopicEye.Mono);
        }

        public Ray ScreenPointToRay(Vector3 position, MonoOrStereoscopicEye eye)
        {
            Vector2 point = new Vector2(position.x, position.y);
            Ray ret = default(Ray);
            ScreenPointToRay_Injected(ref point, eye, out ret);
            return ret;
        }

        public static int allCamerasCount
        {
            get { return GetAllCamerasCount(); }
        }

        public static Camera[] allCameras
        {
            get
            {
                Camera[] cameras = new Camera[allCamerasCount];
                GetAllCamerasImpl(cameras);
                return cameras;
            }
        }

        // Fills the array from index 0 and answers the camera count; the engine relies on the array
        // holding every camera.
        public static int GetAllCameras(Camera[] cameras)
        {
            if (cameras == null)
                throw new NullReferenceException();
            if (cameras.Length < allCamerasCount)
                throw new ArgumentException(kArrayTooShortMessage);
            return GetAllCamerasImpl(cameras);
        }
    }

    // Finds the game object under a pointer for the user-interface event system.
    public partial class CameraRaycastHelper
    {
        internal static GameObject RaycastTry(Camera cam, Ray ray, float distance, int layerMask)
        {
            return RaycastTry_Injected(cam, ref ray, distance, layerMask);
        }

        internal static GameObject RaycastTry2D(Camera cam, Ray ray, float distance, int layerMask)
        {
            return RaycastTry2D_Injected(cam, ref ray, distance, layerMask);
        }
    }
}
