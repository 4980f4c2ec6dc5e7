// The host script's reader and its scheduling over the main run loop.
#include "Platform/UIKit/HostScript.h"
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/RunLoop.h"

namespace
{
// Built on first use, so a kind can be registered even while other files' statics are still being
// initialised.
std::map<std::string, HostScriptLineKind>& Kinds()
{
    static std::map<std::string, HostScriptLineKind> s_Kinds;
    return s_Kinds;
}

// The frame lines still waiting, in the order they were scheduled; ticks take lines out and a
// reset empties it.
std::vector<HostScriptLine>& FrameLines()
{
    static std::vector<HostScriptLine> s_Lines;
    return s_Lines;
}

// The owner of the scheduled clock lines, so that a reset cancels them.
const int s_ClockLinesOwner = 0;

// Splits a line into words; a word in double quotes keeps its blanks. False for an unclosed quote.
bool SplitWords(const std::string& text, std::vector<std::string>& words)
{
    size_t i = 0;
    while (i < text.size())
    {
        // A carriage return counts as a blank, so files with CRLF line ends leave no stray
        // character on the last word.
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')
        {
            ++i;
            continue;
        }
        std::string word;
        // A quote is special only at the start of a word: a"b stays one word, while "a"b gives the
        // two words a and b. An empty pair of quotes gives an empty word.
        if (text[i] == '"')
        {
            const size_t close = text.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            word = text.substr(i + 1, close - i - 1);
            i = close + 1;
        }
        else
        {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
                word += text[i++];
        }
        words.push_back(word);
    }
    return true;
}

bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod reports a range error only through errno and does not clear it on success, so an old
    // error must be wiped first.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The end pointer must reach the end of the text, which refuses "1x". NaN fails both
    // comparisons, and the upper bound keeps the value well inside int64_t for the frame cast.
    return errno == 0 && end == text.c_str() + text.size() && value >= 0.0 && value < 1e12;
}

std::string LineError(int number, const std::string& what)
{
    return "line " + std::to_string(number) + ": " + what;
}
}

bool ParseHostScript(const std::string& text, std::vector<HostScriptLine>& lines, std::string& error)
{
    lines.clear();
    std::istringstream input(text);
    std::string raw;
    int number = 0;
    while (std::getline(input, raw))
    {
        // Counts blank and comment lines too, so the number matches what an editor shows.
        ++number;
        std::vector<std::string> words;
        if (!SplitWords(raw, words))
        {
            error = LineError(number, "unclosed quote");
            return false;
        }
        if (words.empty() || words[0][0] == '#')
            continue;
        HostScriptLine line;
        line.number = number;
        double when = 0.0;
        const std::string& timing = words[0];
        // A failed parse falls through to the error below, as does a frame with a fraction: "@1.5"
        // parses to 1.5, the cast gives 1, and the two differ.
        if (timing.rfind("t=", 0) == 0 && ParseNumber(timing.substr(2), when))
            line.time = when;
        else if (timing[0] == '@' && ParseNumber(timing.substr(1), when) && when == double(int64_t(when)))
        {
            line.byFrame = true;
            line.frame = int64_t(when);
        }
        else
        {
            error = LineError(number, "expected \"t=SECONDS\" or \"@FRAME\" before the event, got \"" + timing + "\"");
            return false;
        }
        if (words.size() < 2)
        {
            error = LineError(number, "no event after the time");
            return false;
        }
        line.kind = words[1];
        line.arguments.assign(words.begin() + 2, words.end());
        lines.push_back(std::move(line));
    }
    return true;
}

bool ReadHostScriptFile(const char* path, std::vector<HostScriptLine>& lines, std::string& error)
{
    std::string text;
    const HostFileFault fault = HostReadRegularFile(path, kHostFileMax, text);
    if (fault == HostFileFault::kCannotOpen)
    {
        // A null path would be undefined behaviour in the string concatenation, so it is shown as
        // an empty name.
        error = std::string("cannot read \"") + (path != nullptr ? path : "") + "\"";
        return false;
    }
    if (fault != HostFileFault::kNone)
    {
        error = std::string("\"") + path + "\" " + HostFileFaultText(fault);
        return false;
    }
    return ParseHostScript(text, lines, error);
}

void RegisterHostScriptLineKind(const std::string& kind, HostScriptLineKind handler)
{
    Kinds()[kind] = std::move(handler);
}

void ResetHostScript()
{
    Kinds().clear();
    FrameLines().clear();
    RunLoop::Main().CancelPerformRequests(&s_ClockLinesOwner);
}

bool ScheduleHostScript(const std::vector<HostScriptLine>& lines, std::string& error)
{
    for (const HostScriptLine& line : lines)
    {
        const auto kind = Kinds().find(line.kind);
        if (kind == Kinds().end())
        {
            error = LineError(line.number, "unknown event \"" + line.kind + "\"");
            return false;
        }
        if (kind->second.check && !kind->second.check(line.arguments))
        {
            error = LineError(line.number, "wrong arguments for \"" + line.kind + "\"");
            return false;
        }
    }
    for (const HostScriptLine& line : lines)
    {
        if (line.byFrame)
        {
            FrameLines().push_back(line);
            continue;
        }
        // Script times are absolute while the loop takes a delay, so the current time is
        // subtracted: at 0.2, a line for 0.5 waits 0.3. The line is captured by value because the
        // caller's vector may be gone by then. The kind is looked up again when the line runs,
        // since it may have been replaced or dropped meanwhile.
        RunLoop::Main().PerformAfterDelay(&s_ClockLinesOwner, line.time - RunLoop::Now(), [line] {
            const auto kind = Kinds().find(line.kind);
            if (kind != Kinds().end() && kind->second.run)
                kind->second.run(line);
        });
    }
    return true;
}

void HostScriptFrameTick(int64_t frame)
{
    std::vector<HostScriptLine>& pending = FrameLines();
    // A line's event may schedule more or reset the script: take the due lines out first.
    std::vector<HostScriptLine> due;
    for (auto it = pending.begin(); it != pending.end();)
    {
        // Not an equality test, so a line whose frame was skipped still runs at the next tick:
        // tick 3 takes both "@3" and "@2".
        if (it->frame <= frame)
        {
            due.push_back(std::move(*it));
            it = pending.erase(it);
        }
        else
            ++it;
    }
    for (const HostScriptLine& line : due)
    {
        // Looked up for each line, because an earlier line's event may have reset the kinds; the
        // remaining due lines then do nothing. A line scheduled by an event waits for the next
        // tick, even if its frame is already due.
        const auto kind = Kinds().find(line.kind);
        if (kind != Kinds().end() && kind->second.run)
            kind->second.run(line);
    }
}

bool HostScriptHasFrameLines()
{
    return !FrameLines().empty();
}

int HostScriptPendingLineCount()
{
    return int(FrameLines().size()) + RunLoop::Main().PendingPerformRequests(&s_ClockLinesOwner);
}
