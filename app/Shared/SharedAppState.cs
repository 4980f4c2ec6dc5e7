namespace PictureBook
{
    // The app's fixed preference keys and book texts, and the two values its screens share.
    public static class SharedAppState
    {
        public static string BookSourceKey = "PictureBook.BookSource";
        public static string CurrentBookKey = "PictureBook.CurrentBook";
        public static string NextBookKey = "PictureBook.NextBook";
        public static string MaxBooksKey = "PictureBook.MaxBooks";
        public static string NewBookCountKey = "PictureBook.NewBookCount";
        public static string ShelfHintCountKey = "PictureBook.ShelfHintCount";
        public static string ShelfVisitedKey = "PictureBook.ShelfVisited";
        // The 24 characters before a saved book's number.
        public static string BookNamePrefix = "PictureBookSavedBookNum_";
        public static int ShelfHintLimit = 2;
        public static bool ReturnFromEditor = false;
    }

    // The app's scenes, in build order.
    public static class AppScenes
    {
        public const string Boot = "Boot";
        public const string Splash = "Splash";
        public const string Menu = "Menu";
        public const string Shelf = "Shelf";
        public const string Editor = "Editor";
    }
}
