using VuzadEngine;

namespace PictureBook
{
    // The four directions of the two-finger swipe games and whether a swipe went far enough in
    // one of them: a vertical swipe must cover more than 0.4 of the screen's width, a horizontal
    // one more than 0.4 of its height, both in pixels.
    public static class SwipeDirections
    {
        public const string Down = "Down";
        public const string Left = "Left";
        public const string Right = "Right";
        public const string Up = "Up";
        const float kShare = 0.4f;

        // False for a direction text that names none of the four.
        public static bool Holds(string direction, Vector3 start, Vector3 end, float screenWidth, float screenHeight)
        {
            float across = Mathf.Abs(start.x - end.x);
            float along = Mathf.Abs(start.y - end.y);
            switch (direction)
            {
                case Down:
                    return end.y < start.y && along > kShare * screenWidth;
                case Left:
                    return end.x < start.x && across > kShare * screenHeight;
                case Right:
                    return end.x > start.x && across > kShare * screenHeight;
                case Up:
                    return end.y > start.y && along > kShare * screenWidth;
                default:
                    return false;
            }
        }
    }
}
