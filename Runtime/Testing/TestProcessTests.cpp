// The process runner of the tests that launch programs: output and exit code, and a hung command
// stopped with a message naming it, while a silent but busy one runs to its end.
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include "Runtime/Testing/TestProcess.h"

TEST(TestProcess, GivesTheOutputAndExitCodeOfACommandThatPrintsAndEndsAtItsOwnPace)
{
    // Output from the shell and from a child it waits for, with pauses between.
    const TestProcessRun run = RunTestProcess("echo first; sleep 1; /bin/echo second; sleep 1; echo third; exit 3", 3);
    EXPECT_FALSE(run.stalled) << run.output;
    EXPECT_EQ(3, run.exitCode);
    EXPECT_EQ("first\nsecond\nthird\n", run.output);
}

TEST(TestProcess, StopsACommandThatPrintsNothingAndUsesNoProcessorTimeAndNamesIt)
{
    // A wait of this process's own, so that it is told apart from any other.
    const std::string wait = "sleep 600." + std::to_string(getpid());
    const TestProcessRun run = RunTestProcess("echo started; " + wait + " | cat; echo never", 2);
    EXPECT_TRUE(run.stalled);
    EXPECT_EQ(-1, run.exitCode);
    // What it printed, then the message naming the command; nothing of its end.
    EXPECT_EQ("started\n\nRunTestProcess: no output and no processor time for 2 s: the command hangs and was stopped: echo started; " + wait +
                  " | cat; echo never\n",
              run.output);
    // Every process of the command was stopped.
    EXPECT_EQ(1, RunTestProcess("pgrep -f -x '" + wait + "'").exitCode);
}

TEST(TestProcess, LetsACommandThatIsSilentButBusyRunToItsEnd)
{
    // Three seconds of a loop that only uses the processor, in a grandchild of the shell, against
    // a stall limit of one.
    const TestProcessRun run = RunTestProcess("timeout 3 sh -c 'while :; do :; done'; echo done", 1);
    EXPECT_FALSE(run.stalled) << run.output;
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ("done\n", run.output);
}
