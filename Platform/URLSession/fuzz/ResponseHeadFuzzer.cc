// Fuzz target of the response-head reader: any bytes, cut into header lines after each line
// feed, with each head's status taken from its status line as curl reads it, either end in a
// refusal with the platform's code or give final heads whose field names are unique without
// ASCII case, whose texts are valid UTF-8 and whose body length is a number exactly when a
// length field is there; no head is read past the limit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include "Platform/URLSession/ResponseHead.h"
#include "Platform/Host/fuzz/FuzzCheck.h"

namespace
{
using platform_fuzz::Check;

// The three digits after "HTTP/x.y ", 0 when there are none.
long StatusOf(const std::string& line)
{
    const size_t space = line.find(' ');
    if (space == std::string::npos || line.size() < space + 4)
        return 0;
    long status = 0;
    for (size_t i = space + 1; i < space + 4; ++i)
    {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status;
}

bool IsUTF8(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80)
            continue;
        if ((c & 0xE0) != 0xC0 || c < 0xC2 || i + 1 >= text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)
            return false;
        ++i;
    }
    return true;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    ResponseHead head;
    long status = 0;
    int64_t read = 0;
    for (size_t start = 0; start < size;)
    {
        const void* feed = std::memchr(bytes + start, '\n', size - start);
        const size_t end = feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - bytes) + 1 : size;
        const std::string line(bytes + start, end - start);
        start = end;
        read += static_cast<int64_t>(line.size());
        if (line.rfind("HTTP/", 0) == 0)
            status = StatusOf(line);
        const ResponseHead::Line added = head.Add(line.data(), line.size());
        if (added == ResponseHead::Line::kRefused)
        {
            Check(read > ResponseHead::kMaximumLength, "only a head over the limit is refused while read");
            Check(head.GetRefusal().code == kURLErrorCannotParseResponse, "a head over the limit cannot be parsed");
            return 0;
        }
        if (added == ResponseHead::Line::kMore)
            continue;
        const ResponseHead::Answer answer = head.Finish(status);
        if (answer == ResponseHead::Answer::kRefused)
        {
            Check(head.GetRefusal().code == kURLErrorBadServerResponse, "a head refused at its end is a bad server response");
            return 0;
        }
        Check(answer == ResponseHead::Answer::kFinal || (status >= 100 && status < 200 && status != 101), "only 1xx but 101 is interim");
        if (answer == ResponseHead::Answer::kInterim)
            continue;
        Check(status >= 200 && status <= 599, "a final status is in 200-599");
        const int64_t length = head.GetContentLength();
        bool hasLength = false;
        std::set<std::string> names;
        for (const auto& [name, value] : head.TakeFields())
        {
            Check(names.insert(Lower(name)).second, "field names are unique without ASCII case");
            Check(IsUTF8(name) && IsUTF8(value), "field texts are valid UTF-8");
            hasLength = hasLength || Lower(name) == "content-length";
        }
        Check(hasLength ? length >= 0 : length == -1, "a body length is a number exactly when a length field is there");
        Check(head.TakeFields().empty(), "a head's fields are taken once");
    }
    return 0;
}
