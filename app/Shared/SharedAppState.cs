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
        // What the page editor opens (under BookSourceKey): a text holding the saved-book marker
        // opens the current saved book, one holding the sample-book marker a sample book, anything
        // else a new book; a missing entry reads as the new-book marker.
        public static string SavedBookMarker = "SavedBook";
        public static string SampleBookMarker = "SampleBook";
        public static string NewBookMarker = "NewBook";
        // The 24 characters before a saved book's number.
        public static string BookNamePrefix = "PictureBookSavedBookNum_";
        public static int ShelfHintLimit = 2;
        // The size of the ring of book numbers that the shelf stores under MaxBooksKey.
        public const int ShelfMaxBooks = 48;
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
