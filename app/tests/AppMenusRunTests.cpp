// The app in the player program: the tools' pop menus, the palette's picks and the hand's
// demonstration; on fixture content of their own, laid over a copy of Content/ so that the
// content's shaders come along. The test behaviours print one line per check ("app-check NAME ok"
// or "app-check NAME failed: WHY"), which the tests read from the run's output.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>
#include "Classes/PlayerTestSupport.h"
#include "Platform/URLSession/URLSessionTestSupport.h"
#include "Runtime/Utilities/Base64.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"
#include "Tools/DataBuilder/Library/PictureFile.h"
#include "app/tests/AppRunSharedSupport.h"
#include "app/tests/AppRunSupport.h"
#include "VzTestPaths.h"

using namespace appruntests;

// The drawing screen's tool pops, the director's reveal, the drawing menu's animators, the
// palette's choices, the character and the hand's demonstration in one scene, and beside them a
// finger that drags, carries and stamps; the animator calls reach the preloaded recording rows
// (the engine's animator is staged). Before a tool is chosen the hand's tool press presses
// nothing and it goes on; a step that fails ends the demonstration, logged, and gives the editor
// back.
TEST(AppMenus, ToolsPopMenusAnimateThePalettePicksAndTheHandDemonstrates)
{
    const AppFixtureBundle bundle("Menus");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle,
                                      "t=3.0 touch-down 1 300 300\nt=3.1 touch-move 1 340 320\nt=3.2 touch-move 1 380 360\n"
                                      "t=3.3 touch-up 1 380 360\nt=60 quit\n",
                                      2100,
                                      "LD_PRELOAD='" VZ_ANIMATOR_ROWS "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("app-note menus done\n")) << run.output;
    ExpectPassed(Checks(run.output),
                 {"ASelectedToolPopsAndADeselectedOneSettles",
                  "RevealFromPointHidesAtOnceAndGrowsAfterATenth",
                  "GrowingInPlaceAndShrinkingIntoAPointEndAsTheirSequencesSay",
                  "TheDrawingMenuOpensAndClosesThroughItsAnimators",
                  "TheOwnItemFlagSelectsTheToolsItemAndTheDripFlagDoesNot",
                  "TheThirdItemSetsTheIconOfEveryToolThatFollowsThePalette",
                  "ChoosingAnItemMovesTheHighlight",
                  "AnItemUnderTheExcludedToolChangesNothing",
                  "AWidthUnderTheStampChangesNothing",
                  "UnchosenBrushSizesDimToHalfAlpha",
                  "APointerExitWhileHeldKeepsDrawingInputOn",
                  "TheCharacterPopsOutToItsAnchorAndBackAfterTwoSeconds",
                  "AHandWithinElevenPixelsNeitherMovesNorWaits",
                  "DemoStrokesTakeOnePointPerWaypoint",
                  "APressShrinksTheHandForATenth",
                  "TheEndBringsBackTheDefaultItemAndPopsTheTool",
                  "TheDemonstrationsPlaybackShowsOnThePlayButton",
                  "AGrabbedObjectKeepsItsOffsetFromThePointer",
                  "CarryingKeepsTheObjectFlatAndDroppingRestoresTheColour",
                  "ThePageContentIsHiddenWhileDraggingAndShownAfter",
                  "AStampTakesTheSelectedItemsPicture",
                  "TheDripFlagDecidesTheStrokesDrips",
                  "StoppingDuringAWaitHidesTheHandAndRestoresTheDefaults",
                  "TheToolPressWithoutAToolGoesOnToTheColour",
                  "AFailedStepEndsTheDemonstrationNotTheEditor",
                  "TheClearChoiceClearsThePageAndBlanksItsPicture",
                  "APageWaypointShowsItsPageAndTheNext"},
                 run.output);
    // Open, then the choice's close: the other animator's flag ends false, the own one's opening
    // flag false and its closing trigger set.
    const std::string own = NoteWord(run.output, "menu animators", "own"), other = NoteWord(run.output, "menu animators", "other");
    EXPECT_EQ((std::vector<std::string>{"bool Closing false", "trigger Opening", "bool Opening false", "trigger Closing"}),
              Rows(run.output, "animator-row", own))
        << run.output;
    EXPECT_EQ((std::vector<std::string>{"trigger Shown", "bool Shown false"}), Rows(run.output, "animator-row", other)) << run.output;
    // The character takes the controller of its kind and plays its state from any layer.
    const std::string character = NoteWord(run.output, "character animator", "animator");
    EXPECT_EQ((std::vector<std::string>{"controller " + NoteWord(run.output, "character animator", "controller"), "play 0 -1 -inf"}),
              Rows(run.output, "animator-row", character))
        << run.output;
    // A page waypoint plays the page state on the page animator from any layer.
    EXPECT_EQ((std::vector<std::string>{"play " + NoteWord(run.output, "page animator", "state") + " -1 -inf"}),
              Rows(run.output, "animator-row", NoteWord(run.output, "page animator", "animator")))
        << run.output;
    // The demonstration's stroke is drawn through its raw points, one more each time.
    EXPECT_EQ((std::vector<std::string>{"positions 1", "positions 2", "positions 3"}),
              Rows(run.output, "line-row", NoteWord(run.output, "demo stroke", "line")))
        << run.output;
    for (const char* line : {"A brush size was chosen.\n",
                             "The page is cleared.\n",
                             "The drawing demonstration stopped at a step that failed: NullReferenceException: "})
        EXPECT_EQ(1u, Occurrences(run.output, line)) << line << run.output;
}
