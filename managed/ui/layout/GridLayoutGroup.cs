namespace VuzadEngine.UI
{
    // Equal cells filled row by row or column by column from one corner; the number of columns or
    // rows is free (from the group's size) or fixed.
    [AddComponentMenu("Layout/Grid Layout Group")]
    public class GridLayoutGroup : LayoutGroup
    {
        public enum GridCorner
        {
            TopLeft = 0,
            TopRight = 1,
            BottomLeft = 2,
            BottomRight = 3
        }

        public enum GridAxis
        {
            Horizontal = 0,
            Vertical = 1
        }

        public enum GridConstraint
        {
            Free = 0,
            FixedColumns = 1,
            FixedRows = 2
        }

        [SerializeField] protected GridCorner m_StartCorner = GridCorner.TopLeft;
        [SerializeField] protected GridAxis m_StartAxis = GridAxis.Horizontal;
        [SerializeField] protected Vector2 m_CellSize = new Vector2(100, 100);
        [SerializeField] protected Vector2 m_Spacing = Vector2.zero;
        [SerializeField] protected GridConstraint m_Constraint = GridConstraint.Free;
        [SerializeField] protected int m_ConstraintCount = 2;

        protected GridLayoutGroup()
        {
        }

        public GridCorner startCorner
        {
            get { return m_StartCorner; }
            set { SetAndRelayout(ref m_StartCorner, value); }
        }

        public GridAxis fillAxis
        {
            get { return m_StartAxis; }
            set { SetAndRelayout(ref m_StartAxis, value); }
        }

        public Vector2 cellSize
        {
            get { return m_CellSize; }
            set { SetAndRelayout(ref m_CellSize, value); }
        }

        public Vector2 spacing
        {
            get { return m_Spacing; }
            set { SetAndRelayout(ref m_Spacing, value); }
        }

        public GridConstraint countConstraint
        {
            get { return m_Constraint; }
            set { SetAndRelayout(ref m_Constraint, value); }
        }

        // At least 1.
        public int constraintCount
        {
            get { return m_ConstraintCount; }
            set { SetAndRelayout(ref m_ConstraintCount, Mathf.Max(1, value)); }
        }

        public override void ComputeHorizontalSizes()
        {
            base.ComputeHorizontalSizes();
            int n = layoutChildren.Count;
            int minColumns, preferredColumns;
            if (m_Constraint == GridConstraint.FixedColumns)
                minColumns = preferredColumns = m_ConstraintCount;
            else if (m_Constraint == GridConstraint.FixedRows)
                minColumns = preferredColumns = Mathf.CeilToInt(n / (float)m_ConstraintCount - 0.001f);
            else
            {
                minColumns = 1;
                preferredColumns = Mathf.CeilToInt(Mathf.Sqrt(n));
            }
            float horizontal = padding.horizontal;
            StoreAxisTotals(horizontal + (m_CellSize.x + m_Spacing.x) * minColumns - m_Spacing.x,
                            horizontal + (m_CellSize.x + m_Spacing.x) * preferredColumns - m_Spacing.x, -1, 0);
        }

        // The grid has no flexible size of its own (-1).
        public override void ComputeVerticalSizes()
        {
            int n = layoutChildren.Count;
            int minRows;
            if (m_Constraint == GridConstraint.FixedColumns)
                minRows = Mathf.CeilToInt(n / (float)m_ConstraintCount - 0.001f);
            else if (m_Constraint == GridConstraint.FixedRows)
                minRows = m_ConstraintCount;
            else
            {
                float width = rectTransform.rect.size.x;
                int columns = Mathf.Max(1, Mathf.FloorToInt((m_Spacing.x + (width - padding.horizontal) + 0.001f) / (m_CellSize.x + m_Spacing.x)));
                minRows = Mathf.CeilToInt(n / (float)columns);
            }
            float m = padding.vertical + (m_CellSize.y + m_Spacing.y) * minRows - m_Spacing.y;
            StoreAxisTotals(m, m, -1, 1);
        }

        public override void DriveHorizontal()
        {
            PlaceCells(0);
        }

        public override void DriveVertical()
        {
            PlaceCells(1);
        }

        // The horizontal pass sets sizes only; the vertical pass places both coordinates, which
        // changes no size, so all widths are still settled before heights.
        void PlaceCells(int axis)
        {
            int n = layoutChildren.Count;
            if (axis == 0)
            {
                Vector2 topLeft = new Vector2(0.0f, 1.0f);
                for (int i = 0; i < n; i++)
                {
                    RectTransform child = layoutChildren[i];
                    child.anchorMin = topLeft;
                    child.anchorMax = topLeft;
                    child.sizeDelta = m_CellSize;
                }
                return;
            }
            Vector2 size = rectTransform.rect.size;
            int cellsX = 1;
            int cellsY = 1;
            if (m_Constraint == GridConstraint.FixedColumns)
            {
                cellsX = m_ConstraintCount;
                if (n > cellsX)
                    cellsY = n / cellsX + (n % cellsX > 0 ? 1 : 0);
            }
            else if (m_Constraint == GridConstraint.FixedRows)
            {
                cellsY = m_ConstraintCount;
                if (n > cellsY)
                    cellsX = n / cellsY + (n % cellsY > 0 ? 1 : 0);
            }
            else
            {
                cellsX = CellsThatFit(size.x, padding.horizontal, m_CellSize.x, m_Spacing.x);
                cellsY = CellsThatFit(size.y, padding.vertical, m_CellSize.y, m_Spacing.y);
            }
            int cornerX = (int)m_StartCorner % 2;
            int cornerY = (int)m_StartCorner / 2;
            int perMain, actualX, actualY;
            if (m_StartAxis == GridAxis.Horizontal)
            {
                perMain = cellsX;
                actualX = Mathf.Clamp(cellsX, 1, n);
                actualY = Mathf.Clamp(cellsY, 1, Mathf.CeilToInt(n / (float)perMain));
            }
            else
            {
                perMain = cellsY;
                actualY = Mathf.Clamp(cellsY, 1, n);
                actualX = Mathf.Clamp(cellsX, 1, Mathf.CeilToInt(n / (float)perMain));
            }
            float requiredX = actualX * m_CellSize.x + (actualX - 1) * m_Spacing.x;
            float requiredY = actualY * m_CellSize.y + (actualY - 1) * m_Spacing.y;
            float startX = StartOffsetOnAxis(0, requiredX);
            float startY = StartOffsetOnAxis(1, requiredY);
            for (int i = 0; i < n; i++)
            {
                int col = m_StartAxis == GridAxis.Horizontal ? i % perMain : i / perMain;
                int row = m_StartAxis == GridAxis.Horizontal ? i / perMain : i % perMain;
                if (cornerX == 1)
                    col = actualX - 1 - col;
                if (cornerY == 1)
                    row = actualY - 1 - row;
                PlaceChildOnAxis(layoutChildren[i], 0, startX + (m_CellSize.x + m_Spacing.x) * col, m_CellSize.x);
                PlaceChildOnAxis(layoutChildren[i], 1, startY + (m_CellSize.y + m_Spacing.y) * row, m_CellSize.y);
            }
        }

        // Unbounded when a cell and its spacing take no room.
        static int CellsThatFit(float size, float padding, float cell, float spacing)
        {
            if (cell + spacing <= 0)
                return int.MaxValue;
            return Mathf.Max(1, Mathf.FloorToInt((size - padding + spacing + 0.001f) / (cell + spacing)));
        }
    }
}
