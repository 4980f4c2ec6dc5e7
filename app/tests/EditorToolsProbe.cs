using System.Collections;
using VuzadEngine;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Added to the app's own editor scene, it tries the tools of its tool bar there: the board
    // acts on each of them (a brush or the stamp), and the eraser, chosen after a colour, draws
    // the host script's stroke in its own white with its material and gives the colour back when
    // another tool is chosen.
    public class EditorToolsProbe : MonoBehaviour
    {
        IEnumerator Start()
        {
            // The board's start has found the tools.
            yield return null;
            DrawingBoard board = DrawingBoard.Instance;
            PaletteController palette = PaletteController.Instance;
            string ignored = "";
            ToolButton eraser = null, colourTool = null;
            foreach (ToolButton tool in board.allTools)
            {
                bool brush = DrawingBoard.IsBrushName(tool.name);
                if (!brush && tool.name != DrawingBoard.StampKeyword)
                    ignored += " " + tool.name;
                if (tool.name.Contains(PaletteController.ExcludedToolKeyword))
                    eraser = tool;
                else if (brush && colourTool == null)
                    colourTool = tool;
            }
            Report("TheBoardActsOnEveryToolOfTheEditor", Expect(ignored == "" && eraser != null && colourTool != null, "tools the board ignores:" + ignored));
            if (eraser == null || colourTool == null)
            {
                Application.Quit();
                yield break;
            }

            palette.SelectTool(colourTool);
            palette.SelectItem(board.defaultItem);
            ChildTintSetter colour = board.selectedItem;
            board.RememberSelection();
            palette.SelectTool(eraser);
            board.inputEnabled = true;
            // Until the frame after the host script's lift.
            while (!Input.GetMouseButtonUp(0) && Time.time < 20.0f)
                yield return null;
            yield return null;
            Transform content = board.contentParent;
            BrushStrokeDrawer stroke = content.childCount == 1 ? content.GetChild(0).GetComponent<BrushStrokeDrawer>() : null;
            ChildTintSetter own = eraser.GetComponent<ChildTintSetter>();
            string drawn = stroke == null ? content.childCount + " objects drawn"
                                          : First(Expect(stroke.points.Count >= 2, "the stroke has " + stroke.points.Count + " points"),
                                                  Expect(own != null && stroke.color == own.color && own.color == Color.white, "the stroke is " + stroke.color),
                                                  Expect(eraser.strokeMaterial != null && stroke.material == eraser.strokeMaterial, "the stroke has no material of the eraser"));
            palette.SelectTool(colourTool);
            Report("TheEraserDrawsInItsOwnWhiteAndGivesTheColourBack",
                   First(drawn, Expect(colour != null && board.selectedItem == colour, "choosing another tool did not bring the colour back")));
            Note("editor tools done");
            Application.Quit();
        }
    }
}
