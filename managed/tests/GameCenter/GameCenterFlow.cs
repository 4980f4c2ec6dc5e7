using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using VuzadEngine;
using VuzadEngine.SocialPlatforms;
using VuzadEngine.SocialPlatforms.GameCenter;

namespace GameCenterTests
{
    // A script's use of the social platform, for the native tests: each call records what its
    // callbacks receive, and Take hands the record over.
    public static class Flow
    {
        static readonly List<string> s_Log = new List<string>();
        static readonly GameCenterPlatform s_Platform = new GameCenterPlatform();
        static Leaderboard s_Board;

        static void Log(string text)
        {
            lock (s_Log)
                s_Log.Add(text);
        }

        public static string Take()
        {
            lock (s_Log)
            {
                string text = string.Join("|", s_Log.ToArray());
                s_Log.Clear();
                return text;
            }
        }

        static string Size(Texture2D texture)
        {
            return texture != null ? texture.width + "x" + texture.height : "none";
        }

        public static void Authenticate()
        {
            s_Platform.Authenticate(s_Platform.localUser, (bool ok, string error) => Log("auth " + ok + " " + (error ?? "null")));
        }

        public static void AuthenticateFlagOnly()
        {
            s_Platform.Authenticate(s_Platform.localUser, (bool ok) => Log("auth " + ok));
        }

        public static string LocalUser()
        {
            LocalUser user = s_Platform.localUser;
            return user.authenticated + " '" + user.userName + "' '" + user.id + "' " + user.underage + " " + Size(user.image);
        }

        static string Profiles(UserProfile[] profiles)
        {
            StringBuilder text = new StringBuilder(profiles.Length.ToString());
            foreach (UserProfile profile in profiles)
                text.Append(" " + profile.userName + "/" + profile.id + "/" + profile.isFriend + "/" + Size(profile.image));
            return text.ToString();
        }

        public static void LoadFriends()
        {
            s_Platform.LoadFriends(s_Platform.localUser, (bool ok) => Log("friends " + ok + " " + Profiles(s_Platform.localUser.friends)));
        }

        public static string Friends()
        {
            return Profiles(s_Platform.localUser.friends);
        }

        public static void LoadUsers(string[] ids)
        {
            s_Platform.LoadUsers(ids, (UserProfile[] users) => Log("users " + Profiles(users)));
        }

        public static void ReportProgress(string id, double progress)
        {
            s_Platform.ReportProgress(id, progress, (bool ok) => Log("progress " + ok));
        }

        public static void ReportScore(long value, string board)
        {
            s_Platform.ReportScore(value, board, (bool ok) => Log("score " + ok));
        }

        static string Scores(Score[] scores)
        {
            StringBuilder text = new StringBuilder(scores.Length.ToString());
            foreach (Score score in scores)
                text.Append(" " + score.leaderboardID + "/" + score.value + "/" + score.userID + "/" + score.rank);
            return text.ToString();
        }

        public static void LoadScores(string board)
        {
            s_Platform.LoadScores(board, (Score[] scores) => Log("scores " + Scores(scores)));
        }

        public static void LoadAchievements()
        {
            s_Platform.LoadAchievements(AchievementsCallback());
        }

        public static void LoadDescriptions()
        {
            s_Platform.LoadAchievementDescriptions((AchievementDescription[] descriptions) => {
                StringBuilder text = new StringBuilder("descriptions " + descriptions.Length);
                foreach (AchievementDescription description in descriptions)
                    text.Append(" " + description.id + "/" + description.title + "/" + description.points + "/" + description.hidden + "/" +
                                Size(description.image));
                Log(text.ToString());
            });
        }

        public static void ResetAchievements()
        {
            s_Platform.ResetAllAchievements((bool ok) => Log("reset " + ok));
        }

        public static void LoadBoard(string id, int from, int count, string[] filter)
        {
            Leaderboard board = s_Platform.CreateLeaderboard();
            board.id = id;
            board.range = new VuzadEngine.SocialPlatforms.Range(from, count);
            board.SetUserFilter(filter);
            s_Board = board;
            s_Platform.LoadScores(board, (bool ok) => Log("board " + ok + " '" + board.title + "' " + board.maxRange + " " + Scores(board.scores) +
                                                               " local " + board.localUserScore.value));
        }

        public static bool BoardLoading()
        {
            return s_Platform.IsLeaderboardLoading(s_Board);
        }

        public static void ShowLeaderboard()
        {
            s_Platform.ShowLeaderboardUI();
        }

        public static void ShowSpecificLeaderboard(string id)
        {
            s_Platform.ShowLeaderboardUI(id, TimeScope.Week);
        }

        // Callbacks handed to the backend's methods directly.
        public static Action<Achievement[]> AchievementsCallback()
        {
            return (Achievement[] achievements) => {
                StringBuilder text = new StringBuilder("achievements " + achievements.Length);
                foreach (Achievement achievement in achievements)
                    text.Append(" " + achievement.id + "/" + achievement.percentCompleted + "/" + achievement.completed + "/" + achievement.hidden + "/" +
                                achievement.lastReportedDate.ToString("yyyy-MM-dd HH:mm:ss"));
                Log(text.ToString());
            };
        }

        public static Action<bool> Recording(string name)
        {
            return (bool ok) => Log(name + " " + ok);
        }

        public static Action<bool> Throwing()
        {
            return (bool ok) => { throw new InvalidOperationException("the callback failed"); };
        }

        // A load record disposed twice: the native side sees its pointer, then zero.
        public static void DisposeTwice()
        {
            Type type = typeof(GcLeaderboard);
            ConstructorInfo constructor = type.GetConstructor(BindingFlags.NonPublic | BindingFlags.Instance, null, new Type[] { typeof(Leaderboard) }, null);
            object load = constructor.Invoke(new object[] { new Leaderboard() });
            FieldInfo pointer = type.GetField("m_NativeLeaderboard", BindingFlags.NonPublic | BindingFlags.Instance);
            pointer.SetValue(load, new IntPtr(0x1234));
            MethodInfo dispose = type.GetMethod("Dispose", BindingFlags.NonPublic | BindingFlags.Instance);
            dispose.Invoke(load, null);
            dispose.Invoke(load, null);
            GC.SuppressFinalize(load);
        }
    }
}
