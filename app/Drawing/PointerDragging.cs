using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // Drags its own object with the pointer: the grab remembers the object's screen depth and its
    // offset from the pointer, which following keeps, so the grabbed point stays under the pointer.
    public class PointerFollower : MonoBehaviour
    {
        public Vector3 screenPoint;
        public Vector3 grabOffset;

        public void Grab()
        {
            Camera camera = Camera.main;
            screenPoint = camera.WorldToScreenPoint(transform.position);
            grabOffset = transform.position - PointerAtDepth(camera);
        }

        public void Follow()
        {
            transform.position = PointerAtDepth(Camera.main) + grabOffset;
        }

        Vector3 PointerAtDepth(Camera camera)
        {
            Vector3 pointer = Input.mousePosition;
            return camera.ScreenToWorldPoint(new Vector3(pointer.x, pointer.y, screenPoint.z));
        }
    }

    // Carries a separate object under the pointer, flat at depth 0 of its parent, and fades its
    // own graphic out while it does.
    public class DraggableItem : MonoBehaviour
    {
        public static DraggableItem Instance;

        public Graphic graphic;
        public GameObject carried;
        public List<Object> unusedReferences = new List<Object>();
        public Color rememberedColor;
        public Component carriedComponent;

        void Awake()
        {
            RegisterAndRemember();
        }

        public void RegisterAndRemember()
        {
            Instance = this;
            rememberedColor = graphic.color;
        }

        public void FadeGraphic()
        {
            graphic.color = new Color(1.0f, 1.0f, 1.0f, 0.0f);
            PageImageStore.Instance.markerObject.SetActive(true);
        }

        public void FollowPointer()
        {
            Vector3 pointer = Input.mousePosition;
            Transform target = carried.transform;
            target.position = Camera.main.ScreenToWorldPoint(new Vector3(pointer.x, pointer.y, 0.0f));
            Vector3 local = target.localPosition;
            target.localPosition = new Vector3(local.x, local.y, 0.0f);
        }

        public void Drop()
        {
            carriedComponent = carried.GetComponent<Transform>();
            carried.SetActive(false);
            RestoreGraphic();
        }

        public void RestoreGraphic()
        {
            graphic.color = rememberedColor;
            PageImageStore.Instance.markerObject.SetActive(false);
        }

        // The drawn page: the drawing board's content and the page it is drawn on.
        public void ShowPageContent()
        {
            SetPageContentShown(true);
        }

        public void HidePageContent()
        {
            SetPageContentShown(false);
        }

        static void SetPageContentShown(bool shown)
        {
            DrawingBoard.Instance.contentParent.gameObject.SetActive(shown);
            PagePreviewManager.Instance.pageObject.SetActive(shown);
        }
    }
}
