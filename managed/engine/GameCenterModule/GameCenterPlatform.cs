using System;
using System.Collections.Generic;

namespace VuzadEngine.SocialPlatforms.GameCenter
{
    // The social platform over Game Center. Operations for scripts call the native backend; the
    // backend hands results back by calling the static methods below by name, directly on its
    // completion's thread or through the per-frame queue on the main thread.
    public partial class GameCenterPlatform
    {
        static Action<bool, string> s_PendingAuthenticate;
        static AchievementDescription[] s_Descriptions;
        static UserProfile[] s_Friends;
        static UserProfile[] s_Users;
        static Action<bool> s_PendingReset;
        static LocalUser s_LocalUser;
        static List<GcLeaderboard> s_LeaderboardLoads;

        static GameCenterPlatform()
        {
            s_Descriptions = new AchievementDescription[0];
            s_Friends = new UserProfile[0];
            s_Users = new UserProfile[0];
            s_LeaderboardLoads = new List<GcLeaderboard>();
        }

        public GameCenterPlatform() {}

        public LocalUser localUser
        {
            get
            {
                if (s_LocalUser == null)
                    s_LocalUser = new LocalUser();
                if (GetAuthenticated() && s_LocalUser.id == UserProfile.kPlaceholderId)
                    PopulateLocalUser();
                return s_LocalUser;
            }
        }

        public void Authenticate(LocalUser user, Action<bool, string> callback)
        {
            s_PendingAuthenticate = callback;
            Authenticate();
        }

        public void Authenticate(LocalUser user, Action<bool> callback)
        {
            Authenticate(user, (bool success, string error) => {
                if (callback != null)
                    callback(success);
            });
        }

        public void LoadFriends(LocalUser user, Action<bool> callback)
        {
            if (!EnsureAuthenticated())
            {
                if (callback != null)
                    callback(false);
                return;
            }
            LoadFriends(callback);
        }

        public void LoadUsers(string[] userIds, Action<UserProfile[]> callback)
        {
            if (!EnsureAuthenticated())
            {
                if (callback != null)
                    callback(new UserProfile[0]);
                return;
            }
            Internal_LoadUsers(userIds, callback);
        }

        public void LoadAchievementDescriptions(Action<AchievementDescription[]> callback)
        {
            if (!EnsureAuthenticated())
            {
                if (callback != null)
                    callback(new AchievementDescription[0]);
                return;
            }
            InternalLoadAchievementDescriptions(callback);
        }

        public void LoadAchievements(Action<Achievement[]> callback)
        {
            if (!EnsureAuthenticated())
            {
                if (callback != null)
                    callback(new Achievement[0]);
                return;
            }
            InternalLoadAchievements(callback);
        }

        public void ReportProgress(string id, double progress, Action<bool> callback)
        {
            if (!EnsureAuthenticated())
            {
                if (callback != null)
                    callback(false);
                return;
            }
            InternalReportProgress(id, progress, callback);
        }

        public void ReportScore(long score, string board, Action<bool> callback)
        {
            if (!EnsureAuthenticated())
            {
                if (callback != null)
                    callback(false);
                return;
            }
            InternalReportScore(score, board, callback);
        }

        public void LoadScores(string category, Action<Score[]> callback)
        {
            if (!EnsureAuthenticated())
            {
                if (callback != null)
                    callback(new Score[0]);
                return;
            }
            InternalLoadScores(category, callback);
        }

        public void LoadScores(object board, Action<bool> callback)
        {
            if (!EnsureAuthenticated())
            {
                if (callback != null)
                    callback(false);
                return;
            }
            Leaderboard leaderboard = (Leaderboard)board;
            GcLeaderboard load = new GcLeaderboard(leaderboard);
            s_LeaderboardLoads.Add(load);
            string[] filter = leaderboard.GetUserFilter();
            if (filter != null && filter.Length == 0)
                filter = null;
            load.BeginLoad(leaderboard.id, leaderboard.range.from, leaderboard.range.count, filter, (int)leaderboard.userScope,
                           (int)leaderboard.timeScope, callback);
        }

        public bool IsLeaderboardLoading(object board)
        {
            if (!EnsureAuthenticated())
                return false;
            Leaderboard leaderboard = board as Leaderboard;
            foreach (GcLeaderboard load in s_LeaderboardLoads)
                if (load.Contains(leaderboard))
                    return load.IsLoading();
            return false;
        }

        public void ShowAchievementsUI()
        {
            if (EnsureAuthenticated())
                Internal_ShowAchievementsUI();
        }

        public void ShowLeaderboardUI()
        {
            if (EnsureAuthenticated())
                Internal_ShowLeaderboardUI();
        }

        public void ShowLeaderboardUI(string leaderboardID, TimeScope timeScope)
        {
            ShowSpecificLeaderboardUI(leaderboardID, (int)timeScope);
        }

        public void ResetAllAchievements(Action<bool> callback)
        {
            s_PendingReset = callback;
            ResetAllAchievements();
        }

        public Leaderboard CreateLeaderboard()
        {
            return new Leaderboard();
        }

        public Achievement CreateAchievement()
        {
            return new Achievement();
        }

        bool EnsureAuthenticated()
        {
            if (localUser.authenticated)
                return true;
            Debug.Log("Not authenticated to Game Center: the local user must authenticate before this call");
            return false;
        }

        // ---- Called by the native backend ----------------------------------------------------

        static void AuthenticateCallbackWrapper(int result, string error)
        {
            PopulateLocalUser();
            if (s_PendingAuthenticate != null)
            {
                Action<bool, string> pending = s_PendingAuthenticate;
                s_PendingAuthenticate = null;
                pending(result == 1, error);
            }
        }

        static void PopulateLocalUser()
        {
            if (s_LocalUser == null)
                s_LocalUser = new LocalUser();
            s_LocalUser.SetAuthenticated(GetAuthenticated());
            s_LocalUser.SetUserName(Internal_UserName());
            s_LocalUser.SetUserID(Internal_UserID());
            s_LocalUser.SetUnderage(GetIsUnderage());
            s_LocalUser.SetImage(GetUserImage());
        }

        static void ClearFriends(int size)
        {
            ResizeUserArray(ref s_Friends, size);
        }

        static void ClearUsers(int size)
        {
            ResizeUserArray(ref s_Users, size);
        }

        static void SetFriends(GcUserProfileData data, int number)
        {
            data.StoreInArray(ref s_Friends, number);
        }

        static void SetUser(GcUserProfileData data, int number)
        {
            data.StoreInArray(ref s_Users, number);
        }

        static void SetFriendImage(Texture2D texture, int number)
        {
            SafeSetUserImage(ref s_Friends, texture, number);
        }

        static void SetUserImage(Texture2D texture, int number)
        {
            SafeSetUserImage(ref s_Users, texture, number);
        }

        static void TriggerFriendsCallbackWrapper(Action<bool> callback, int result)
        {
            if (s_Friends != null)
            {
                if (s_LocalUser == null)
                    s_LocalUser = new LocalUser();
                s_LocalUser.SetFriends(s_Friends);
            }
            if (callback != null)
                callback(result == 1);
        }

        static void TriggerUsersCallbackWrapper(Action<UserProfile[]> callback)
        {
            if (callback != null)
                callback(s_Users);
        }

        static void ClearAchievementDescriptions(int size)
        {
            if (s_Descriptions == null || s_Descriptions.Length != size)
                s_Descriptions = new AchievementDescription[size];
        }

        static void SetAchievementDescription(GcAchievementDescriptionData data, int number)
        {
            s_Descriptions[number] = data.ToAchievementDescription();
        }

        static void SetAchievementDescriptionImage(Texture2D texture, int number)
        {
            if (s_Descriptions.Length <= number || number < 0)
            {
                Debug.Log("Achievement description number out of bounds when setting its image");
                return;
            }
            s_Descriptions[number].SetImage(texture);
        }

        static void TriggerAchievementDescriptionCallback(Action<AchievementDescription[]> callback)
        {
            if (callback == null || s_Descriptions == null)
                return;
            if (s_Descriptions.Length == 0)
                Debug.Log("No achievement descriptions returned");
            callback(s_Descriptions);
        }

        static void AchievementCallbackWrapper(Action<Achievement[]> callback, GcAchievementData[] result)
        {
            if (callback == null)
                return;
            if (result.Length == 0)
                Debug.Log("No achievements returned");
            Achievement[] achievements = new Achievement[result.Length];
            for (int i = 0; i < result.Length; ++i)
                achievements[i] = result[i].ToAchievement();
            callback(achievements);
        }

        static void ScoreLoaderCallbackWrapper(Action<Score[]> callback, GcScoreData[] result)
        {
            if (callback == null)
                return;
            Score[] scores = new Score[result.Length];
            for (int i = 0; i < result.Length; ++i)
                scores[i] = result[i].ToScore();
            callback(scores);
        }

        static void ProgressCallbackWrapper(Action<bool> callback, bool success)
        {
            if (callback != null)
                callback(success);
        }

        static void ScoreCallbackWrapper(Action<bool> callback, bool success)
        {
            if (callback != null)
                callback(success);
        }

        static void LeaderboardCallbackWrapper(Action<bool> callback, bool success)
        {
            if (callback != null)
                callback(success);
        }

        static void TriggerResetAchievementCallback(bool result)
        {
            if (s_PendingReset != null)
                s_PendingReset(result);
        }

        static void ResizeUserArray(ref UserProfile[] array, int size)
        {
            if (array == null || array.Length != size)
                array = new UserProfile[size];
        }

        static void SafeSetUserImage(ref UserProfile[] array, Texture2D texture, int number)
        {
            if (array.Length <= number || number < 0)
            {
                Debug.Log("Invalid texture when setting user image");
                Debug.Log("Index out of bounds when setting user image: " + number + " of " + array.Length);
                return;
            }
            array[number].SetImage(texture);
        }
    }
}
