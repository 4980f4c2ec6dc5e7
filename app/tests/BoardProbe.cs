using System.Collections.Generic;
using VuzadEngine;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Drives the drawing board of the board scene through the host script's touches: stamps
    // under the stamp tool until three are placed, then a stroke under the brush tool (with a
    // second finger down for a while), a cleared page, and one more stamp.
    public class BoardProbe : MonoBehaviour
    {
        public DrawingBoard board;
        public ToolButton stampTool;
        public ToolButton brushTool;

        enum Stage { Stamps, Stroke, Cleared, Done }
        Stage m_Stage = Stage.Stamps;
        readonly List<int> m_PointsWithTwoFingers = new List<int>();
        // The order each new child of the content took: a stamp's is the board's counter as it
        // was placed (no sprite renderer component exists yet to carry it), a stroke's its line's.
        readonly List<int> m_Orders = new List<int>();
        int m_PointsBeforeSecondFinger = -1;

        bool m_Started;

        // Runs after the board's own update of the frame has taken the touches. Input goes on in
        // the first frame, once the board's start has switched it off.
        void LateUpdate()
        {
            if (!m_Started)
            {
                m_Started = true;
                board.inputEnabled = true;
                board.currentTool = stampTool;
                return;
            }
            Transform content = board.contentParent;
            if (m_Stage != Stage.Cleared && content.childCount > m_Orders.Count)
            {
                LineRenderer line = content.GetChild(m_Orders.Count).GetComponent<LineRenderer>();
                m_Orders.Add(line != null ? line.sortingOrder : board.orderCounter);
            }
            if (m_Stage == Stage.Stamps && content.childCount == 3)
            {
                m_Stage = Stage.Stroke;
                board.currentTool = brushTool;
            }
            else if (m_Stage == Stage.Stroke)
                WatchStroke(content);
            else if (m_Stage == Stage.Cleared && content.childCount == 1)
            {
                Report("ClearPageRestartsTheOrder", Expect(board.orderCounter == 1 && board.strokeCount == 0,
                                                           "the first stamp after clearing is at " + board.orderCounter));
                m_Stage = Stage.Done;
                Note("board done");
            }
        }

        void WatchStroke(Transform content)
        {
            BrushStrokeDrawer stroke = board.currentStroke;
            if (stroke != null)
            {
                if (Input.touchCount > 1)
                    m_PointsWithTwoFingers.Add(stroke.points.Count);
                else if (m_PointsWithTwoFingers.Count == 0)
                    m_PointsBeforeSecondFinger = stroke.points.Count;
                return;
            }
            if (content.childCount < 4)
                return;
            string tilts = "";
            foreach (Transform child in content)
            {
                if (child.name == DrawingBoard.StampName)
                {
                    float z = child.rotation.eulerAngles.z;
                    float angle = z > 180.0f ? z - 360.0f : z;
                    int whole = Mathf.RoundToInt(angle);
                    if (Mathf.Abs(angle - whole) > 0.01f || whole < -15 || whole > 14)
                        tilts += " " + angle;
                }
            }
            BrushStrokeDrawer drawn = content.GetChild(3).GetComponent<BrushStrokeDrawer>();
            Report("StampsAndAStrokeShareOneRisingOrder", First(Expect(Joined(m_Orders) == "1 2 3 4" && board.strokeCount == 1,
                                                                       "orders " + Joined(m_Orders) + ", strokes " + board.strokeCount),
                                                                Expect(tilts == "", "stamp tilts" + tilts)));
            bool suspended = m_PointsWithTwoFingers.Count > 0 && m_PointsWithTwoFingers.TrueForAll(n => n == m_PointsBeforeSecondFinger);
            Report("ASecondFingerSuspendsTheStroke", Expect(suspended && drawn.points.Count > m_PointsBeforeSecondFinger,
                                                            "points " + m_PointsBeforeSecondFinger + " before, " + Joined(m_PointsWithTwoFingers) +
                                                                " with two fingers, " + drawn.points.Count + " at the end"));
            Color color = drawn.color;
            Report("AStrokeTakesTheItemsColourAndWidth", Expect(color.r == 1.0f && color.g == 0.0f && drawn.startWidth == board.widthItem.width,
                                                                "colour " + color.r + "," + color.g + " width " + drawn.startWidth));
            board.ClearPage();
            board.currentTool = stampTool;
            m_Stage = Stage.Cleared;
        }
    }
}
