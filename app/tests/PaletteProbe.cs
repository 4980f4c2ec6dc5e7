using VuzadEngine;
using VuzadEngine.UI;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Builds the board's palette twice under the stamp tool, then, a frame later when the first
    // build's clones are gone, checks the container, clicks a clone (the scene's palette
    // controller takes it) and shows the brush tool's items.
    public class PaletteProbe : MonoBehaviour
    {
        public DrawingBoard board;
        public ToolButton stampTool;
        public ToolButton brushTool;

        Transform m_RedTemplate;
        int m_Frame;

        // Runs after the board's start has found the tools.
        void LateUpdate()
        {
            if (++m_Frame == 1)
                BuildTwice();
            else if (m_Frame == 2)
                CheckThePalette();
        }

        void BuildTwice()
        {
            Transform container = board.paletteContainer;
            board.paletteContainer = null;
            board.BuildPalette();
            board.paletteContainer = container;
            m_RedTemplate = stampTool.items[0];
            board.currentTool = stampTool;
            board.BuildPalette();
            board.BuildPalette();
        }

        static string Placed(Transform clone, Transform container, string name, float angle, bool active, bool outline)
        {
            float z = clone.rotation.eulerAngles.z;
            return First(Expect(clone.parent == container && clone.name == name, name + "'s clone is " + clone.name + " outside the palette"),
                         Expect(Mathf.Abs(z - angle) < 0.01f && clone.localScale == Vector3.one, name + "'s clone is turned " + z),
                         Expect(clone.gameObject.activeSelf == active, name + "'s clone is active " + clone.gameObject.activeSelf),
                         Expect(clone.GetComponent<Outline>().enabled == outline, name + "'s outline is not " + outline));
        }

        void CheckThePalette()
        {
            Transform container = board.paletteContainer;
            Transform red = stampTool.items[0];
            Transform blue = brushTool.items[0];
            Report("BuildingThePaletteTwiceLeavesNoDuplicates",
                   First(Expect(container.childCount == 2, container.childCount + " items in the palette"),
                         Expect(red != m_RedTemplate && m_RedTemplate != null, "the tool's list still names its template"),
                         Expect(stampTool.items[1].parent != container, "an entry without a palette item was cloned"),
                         Placed(red, container, "Red", 135.0f, true, false), Placed(blue, container, "Blue", 30.0f, false, false)));

            board.selectedItem = null;
            red.GetComponent<Button>().onClick.Invoke();
            ChildTintSetter redItem = red.GetComponent<ChildTintSetter>();
            Report("APaletteItemClickSelectsItThroughTheController",
                   Expect(board.selectedItem == redItem, "the click selected " + (board.selectedItem != null ? board.selectedItem.name : "nothing")));

            board.currentTool = brushTool;
            board.selectedItem = null;
            board.ShowToolItems();
            GridLayoutGroup grid = container.GetComponent<GridLayoutGroup>();
            Report("ShowingAToolsItemsSetsTheGridAndShowsThem",
                   First(Expect(grid.cellSize == brushTool.cellSize && grid.spacing == brushTool.spacing,
                                "the grid's cells are " + grid.cellSize + " spaced " + grid.spacing),
                         Placed(blue, container, "Blue", 30.0f, true, true), Expect(red.gameObject.activeSelf, "the other tool's items were hidden")));
            board.currentTool = null;
            board.ShowToolItems();
            Note("palette done");
            Application.Quit();
        }
    }
}
