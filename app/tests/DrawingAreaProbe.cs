using System.Collections;
using VuzadEngine;
using VuzadEngine.EventSystems;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // The drawing area of the drawing-area scene wired as the editor wires it (pointer enter,
    // down, up and exit to the palette controller), under the brush tool; the host script's
    // finger draws once across it, from 2.0 s to 2.3 s.
    public class DrawingAreaProbe : MonoBehaviour
    {
        public DrawingBoard board;
        public PaletteController palette;
        public ToolButton brush;
        public EventTrigger area;

        void Awake()
        {
            Handle(EventTriggerType.PointerEnter, palette.EnableInput);
            Handle(EventTriggerType.PointerDown, palette.PointerDown);
            Handle(EventTriggerType.PointerUp, palette.PointerUp);
            Handle(EventTriggerType.PointerExit, palette.PointerExit);
        }

        void Handle(EventTriggerType kind, System.Action handler)
        {
            EventTrigger.Entry entry = new EventTrigger.Entry { eventID = kind };
            entry.callback.AddListener(data => handler());
            area.triggers.Add(entry);
        }

        IEnumerator Start()
        {
            yield return null;
            palette.SelectTool(brush);
            // Until the frame after the lift.
            while (!Input.GetMouseButtonUp(0) && Time.time < 20.0f)
                yield return null;
            yield return null;
            Transform content = board.contentParent;
            BrushStrokeDrawer stroke = content.childCount > 0 ? content.GetChild(0).GetComponent<BrushStrokeDrawer>() : null;
            Report("ATouchOnTheDrawingAreaDrawsAStroke",
                   Expect(content.childCount == 1 && stroke != null && stroke.points.Count >= 3 && stroke.color == board.selectedItem.color,
                          content.childCount + " objects drawn" + (stroke != null ? ", the first with " + stroke.points.Count + " points" : "")));
            Report("TheLiftEndsTheStroke", Expect(board.currentStroke == null && !board.inputEnabled,
                                                  "after the lift the stroke is " + board.currentStroke + ", input " + board.inputEnabled));
            Note("drawing area done");
            Application.Quit();
        }
    }
}
