using VuzadEngine;
using VuzadEngine.UI;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Runs beside the menus probe while the script's finger presses, drags and lifts: the press
    // grabs the follower off its centre, starts carrying and places a stamp; every held frame
    // follows and carries; the lift drops.
    public class DragProbe : MonoBehaviour
    {
        public PointerFollower follower;
        public DraggableItem draggable;
        public DrawingBoard board;
        public ChildTintSetter stampItem;
        public ToolButton drippingTool;
        public ToolButton dryTool;

        Vector3 m_Offset;
        bool m_Held;
        string m_Follow = "the pointer never moved the follower";
        string m_Carry = "nothing was carried";
        string m_Fade = "";
        Color m_Created;
        // Stays set when no frame of the drag held the content hidden.
        string m_Hidden = "the drag had no held frame";
        bool m_HeldFrame;

        // Whether the drawing board's content and the page preview manager's page are both shown (or both hidden).
        static bool PageContentIs(bool shown)
        {
            return DrawingBoard.Instance.contentParent.gameObject.activeSelf == shown && PagePreviewManager.Instance.pageObject.activeSelf == shown;
        }

        static Vector3 PointerWorld(float depth)
        {
            Vector3 pointer = Input.mousePosition;
            return Camera.main.ScreenToWorldPoint(new Vector3(pointer.x, pointer.y, depth));
        }

        void Start()
        {
            m_Created = draggable.graphic.color;
            // Changed after creation: the drop still brings back the creation colour.
            draggable.graphic.color = new Color(0.9f, 0.1f, 0.1f, 1.0f);
        }

        void Update()
        {
            float depth = Camera.main.WorldToScreenPoint(follower.transform.position).z;
            if (Input.GetMouseButtonDown(0))
            {
                follower.Grab();
                m_Offset = follower.transform.position - PointerWorld(depth);
                draggable.FadeGraphic();
                m_Fade = Expect(draggable.graphic.color == new Color(1, 1, 1, 0) && PageImageStore.Instance.markerObject.activeSelf,
                                "carrying shows " + draggable.graphic.color);
                draggable.carried.SetActive(true);
                draggable.HidePageContent();
                PlaceStamp();
                DrawStrokes();
                m_Held = true;
            }
            else if (m_Held && Input.GetMouseButton(0))
            {
                follower.Follow();
                Vector3 offset = follower.transform.position - PointerWorld(depth);
                m_Follow = Expect(Vector3.Distance(offset, m_Offset) < 1e-3f && m_Offset.sqrMagnitude > 0.01f,
                                  "the grab offset " + Text(m_Offset) + " became " + Text(offset));
                draggable.FollowPointer();
                m_Hidden = First(m_HeldFrame ? m_Hidden : "", Expect(PageContentIs(false), "the page content is shown while dragging"));
                m_HeldFrame = true;
                Transform carried = draggable.carried.transform;
                Vector3 under = PointerWorld(0.0f);
                m_Carry = Expect(carried.localPosition.z == 0.0f && Mathf.Abs(carried.position.x - under.x) < 1e-3f && Mathf.Abs(carried.position.y - under.y) < 1e-3f,
                                 "the carried object is at " + Text(carried.position) + ", local " + Text(carried.localPosition));
            }
            else if (m_Held && Input.GetMouseButtonUp(0))
            {
                m_Held = false;
                draggable.Drop();
                draggable.ShowPageContent();
                Report("ThePageContentIsHiddenWhileDraggingAndShownAfter", First(m_Hidden, Expect(PageContentIs(true), "the page content did not come back")));
                Report("AGrabbedObjectKeepsItsOffsetFromThePointer", m_Follow);
                Report("CarryingKeepsTheObjectFlatAndDroppingRestoresTheColour",
                       First(m_Carry, m_Fade, Expect(!draggable.carried.activeSelf && draggable.carriedComponent == draggable.carried.transform, "the drop kept the object"),
                             Expect(draggable.graphic.color == m_Created && !PageImageStore.Instance.markerObject.activeSelf,
                                    "the drop restored " + draggable.graphic.color + " instead of " + m_Created)));
            }
        }

        // On the press frame, one stroke under each tool: the tool's drip flag decides the drips.
        void DrawStrokes()
        {
            ToolButton current = board.currentTool;
            board.currentTool = drippingTool;
            board.HandleBrushInput();
            bool dripping = board.currentStroke.drips;
            board.currentTool = dryTool;
            board.HandleBrushInput();
            bool dry = !board.currentStroke.drips;
            board.currentTool = current;
            board.currentStroke = null;
            Report("TheDripFlagDecidesTheStrokesDrips", Expect(dripping && dry, "drips under the dripping tool " + dripping + ", under the dry one " + !dry));
        }

        // A stamp takes the picture of the selected item's image.
        void PlaceStamp()
        {
            ChildTintSetter before = board.selectedItem;
            board.selectedItem = stampItem;
            board.HandleStampInput();
            board.selectedItem = before;
            Transform stamp = board.contentParent.GetChild(board.contentParent.childCount - 1);
            Sprite picture = stampItem.GetComponent<ImageGraphic>().sprite;
            SpriteRenderer renderer = stamp.GetComponent<SpriteRenderer>();
            Report("AStampTakesTheSelectedItemsPicture",
                   Expect(stamp.name == DrawingBoard.StampName && picture != null && renderer.sprite == picture, "the stamp shows " + renderer.sprite));
        }
    }
}
