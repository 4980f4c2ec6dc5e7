#pragma once
// The host script ("--host-script=FILE"): one event per line, timed by the host clock
// ("t=SECONDS KIND ARGUMENTS…") or by display-link frame ("@FRAME KIND ARGUMENTS…"). Blank lines
// and lines starting with "#" are skipped; an argument in double quotes may hold blanks. Each
// line kind is handled by the code that understands it, registered by kind before the script is
// scheduled, so new kinds need no change here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct HostScriptLine
{
    int number = 0; // 1-based line in the file
    bool byFrame = false;
    double time = 0.0;
    int64_t frame = 0;
    std::string kind;
    std::vector<std::string> arguments;
};

// The lines of a script text; false with "line N: …" in error for a malformed line.
bool ParseHostScript(const std::string& text, std::vector<HostScriptLine>& lines, std::string& error);
// The same for a file; false with the reason when it cannot be read.
bool ReadHostScriptFile(const char* path, std::vector<HostScriptLine>& lines, std::string& error);

// A line kind's handler: runs the line's event; false when its arguments are wrong (checked
// once when the script is scheduled, with a line whose time has not come: see Check).
struct HostScriptLineKind
{
    // Whether the arguments fit the kind.
    std::function<bool(const std::vector<std::string>& arguments)> check;
    std::function<void(const HostScriptLine& line)> run;
};
// Registers (or replaces) the handler of a kind.
void RegisterHostScriptLineKind(const std::string& kind, HostScriptLineKind handler);
// Drops every registered kind and every scheduled line (tests).
void ResetHostScript();

// Checks every line against its kind, then schedules the lines: clock lines as delayed calls on
// the main run loop at their times, frame lines for HostScriptFrameTick. False, scheduling
// nothing, with "line N: …" in error for an unknown kind or wrong arguments.
bool ScheduleHostScript(const std::vector<HostScriptLine>& lines, std::string& error);
// Runs, in file order, the frame lines whose frame is at most frame (the frame driver calls it
// once per tick with the tick's number, counted from 1).
void HostScriptFrameTick(int64_t frame);
// Whether frame lines are still waiting.
bool HostScriptHasFrameLines();
// The lines, of either timing, that have not run yet.
int HostScriptPendingLineCount();
