/*
 * Checks the header list and its helpers through their public functions only. Caller headers run
 * through a table of names, values and expected result codes. The list test repeats the same steps
 * on a short and a long list, because lookups work differently in each. The remaining tests cover
 * the removal of a caller's framing headers and the status phrases.
 */
#include "Modules/VuzadWebRequest/Public/WebRequestHeaders.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
TEST(WebRequestHeaders, CallerHeadersAreValidatedByNameAndValue)
{
    struct Case
    {
        std::string name;
        std::string value;
        int32_t result;
    };
    // The codes are those of WebError: 32 for the name, 33 for the value, 34 for a reserved name.
    // Several rows sit on an edge: "\x7F" is the first byte past '~', "SEC-" is nothing but the
    // prefix, and "from" with "(" fails because of the name rule before nesting matters.
    const Case cases[] = {
        {"X-Plain", "value", 0},
        {"X-Empty", "", 0},
        {"", "value", 32},
        {"X Space", "v", 32},
        {"X:Colon", "v", 32},
        {"X-\x7F", "v", 32},
        {"X-\xC3\xA9", "v", 32},
        {"Sec-Fetch", "v", 34},
        {"sec-fetch", "v", 34},
        {"SEC-", "v", 34},
        {"PROXY-Authorization", "v", 34},
        {"proxy-x", "v", 34},
        {"Host", "example", 34},
        {"X-Vuzad-Version", "1", 34},
        {"DNT", "1", 34},
        // The forbidden names are matched in their exact case.
        {"content-length", "5", 0},
        {"host", "example", 0},
        {"X-Comment", "a (b (c) d) e", 0},
        {"X-Comment", "a (b", 33},
        {"X-Comment", "a) b", 33},
        // Balanced in count, but closed before it is opened.
        {"X-Comment", "a) (b", 33},
        {"X-Comment", "a \"(\" b", 0},
        {"From", "a (b) c", 33},
        {"from", "(", 33},
        {"Accept-Language", "en (x)", 33},
        {"X-Line", "a\nb", 33},
        {"X-Tab", "a\tb", 33},
        {"X-Letter", "caf\xC3\xA9", 33},
        {"X-Delete", "a\x7F", 33},
        {"X-Fold", "a\r\n b", 0},
        {"X-Fold", "a\r\n\tb", 0},
        {"X-Fold", "a\r\nb", 33},
        {"X-Fold", "a\rb", 33},
        {"X-Fold", "a\r\n", 33},
        {"X-Quote", "\"a \\\" b\"", 0},
        {"X-Quote", "\"open", 33},
        {"X-Quote", "a \\ b", 33},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name + ": " + c.value);
        HeaderList headers;
        EXPECT_EQ(SetRequestHeader(headers, c.name, c.value), c.result);
        // A refused header must leave no trace in the list.
        EXPECT_EQ(headers.GetCount(), c.result == 0 ? 1u : 0u);
        if (c.result == 0)
        {
            EXPECT_EQ(*headers.GetHeaderValue(c.name), c.value.c_str());
        }
    }
}

// In a short list and in one long enough to be indexed (distinct fields before the checked ones).
TEST(WebRequestHeaders, NamesMatchIgnoringCaseAndRepeatedValuesJoinWithAComma)
{
    // With 0 earlier fields the list is scanned; with 40 it is past the 16 entries from which
    // names are indexed.
    for (const size_t before : {size_t(0), size_t(40)})
    {
        HeaderList response;
        for (size_t i = 0; i < before; ++i)
            response.SetHeader("X-Field-" + std::to_string(i), std::to_string(i), false);
        response.SetHeader("X-Twice", "a", false);
        response.SetHeader("x-twice", "b", false);
        response.SetHeader("Content-Type", "text/plain", false);
        // Three calls make two entries, because "x-twice" joins "X-Twice".
        ASSERT_EQ(response.GetCount(), before + 2) << before;
        EXPECT_EQ(*response.GetHeaderValue("X-TWICE"), "a,b") << before;
        // The joined entry keeps the spelling it was first given.
        EXPECT_EQ(response.FindHeader("x-twice")->name, "X-Twice") << before;
        // Replacing discards the whole joined "a,b", not just its last part.
        response.SetHeader("X-TWICE", "c", true);
        EXPECT_EQ(*response.GetHeaderValue("x-twice"), "c") << before;
        EXPECT_EQ(response.GetHeaderValue("X-Missing"), nullptr) << before;
        // Insertion order is kept.
        EXPECT_EQ(response.GetEntries()[before + 1].name, "Content-Type") << before;
        // The short list has no X-Field-3, so the removal steps apply to the long one only.
        if (before == 0)
            continue;
        // A removal moves the later entries up; each is still found, and a new name goes last.
        response.RemoveHeader("x-field-3");
        EXPECT_EQ(response.GetHeaderValue("X-Field-3"), nullptr);
        for (size_t i = 0; i < before; ++i)
        {
            // X-Field-4 has moved from position 4 to 3. An index that was not rebuilt would still
            // point at 4, where X-Field-5 now stands, and return "5".
            const core::string* value = response.GetHeaderValue("x-FIELD-" + std::to_string(i));
            if (i != 3)
            {
                // A missing header is compared as an empty text, so it fails the test instead of
                // dereferencing null.
                EXPECT_EQ(value != nullptr ? std::string(value->c_str()) : "", std::to_string(i)) << i;
            }
        }
        EXPECT_EQ(*response.GetHeaderValue("CONTENT-TYPE"), "text/plain");
        // With replace false, the removed name must start afresh: a leftover entry would give
        // "3,again".
        response.SetHeader("X-Field-3", "again", false);
        EXPECT_EQ(response.GetEntries().back().name, "X-Field-3");
        EXPECT_EQ(*response.GetHeaderValue("x-field-3"), "again");
    }
}

TEST(WebRequestHeaders, ATransportCopyDropsTheCallersFramingInAnyCase)
{
    HeaderList request;
    // Each framing name differs in case from its forbidden spelling, "Transfer-encoding" by one
    // letter only, so SetRequestHeader accepts them and the drop has something to remove.
    for (const char* name : {"content-length", "HOST", "connection", "Transfer-encoding", "X-Kept"})
        EXPECT_EQ(SetRequestHeader(request, name, "1"), 0) << name;
    DropCallerFramingHeaders(request);
    ASSERT_EQ(request.GetCount(), 1u);
    EXPECT_EQ(request.GetEntries()[0].name, "X-Kept");
    // The transport's own framing then stands alone.
    request.SetHeader("Content-Length", "12", true);
    // "12" rather than "1" shows that the caller's value is gone.
    EXPECT_EQ(*request.GetHeaderValue("content-length"), "12");
}

TEST(WebRequestHeaders, StatusCodesHaveTheirReasonPhrases)
{
    struct Case
    {
        int64_t code;
        const char* text;
    };
    // 306, 425 and 509 are gaps between listed codes. 65736 is 65536 + 200, which would read as
    // "OK" if the code were cut to 16 bits.
    const Case cases[] = {
        {100, "Continue"},
        {200, "OK"},
        {226, "IM Used"},
        {307, "Temporary Redirect"},
        {404, "Not Found"},
        {418, "I'm a teapot"},
        {451, "Unavailable For Legal Reasons"},
        {511, "Network Authentication Required"},
        {306, "Unknown HTTP status"},
        {425, "Unknown HTTP status"},
        {499, "Unknown HTTP status"},
        {509, "Unknown HTTP status"},
        {600, "Unknown HTTP status"},
        {0, "Unknown HTTP status"},
        {-200, "Unknown HTTP status"},
        {65736, "Unknown HTTP status"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetHTTPStatusString(c.code), c.text) << c.code;
}
}
