#include "Modules/VuzadWebRequest/Public/Redirect/RedirectResolver.h"
#include <gtest/gtest.h>

TEST(RedirectResolver, RelativeTargetsResolveAgainstTheCurrentUrlAndOnlyHttpAndHttpsAreKept)
{
    struct Case
    {
        const char* current;
        const char* location;
        const char* target;
    };
    const Case cases[] = {
        {"http://a.test/b/c?q=1", "/d", "http://a.test/d"},
        {"http://a.test/b/c?q=1", "d?x=2", "http://a.test/b/d?x=2"},
        {"http://a.test/b/c", "../e", "http://a.test/e"},
        {"http://a.test:81/b/c", "//other.test/f", "http://other.test/f"},
        {"https://a.test/b", "http://c.test/", "http://c.test/"},
        {"http://a.test/b", "HTTPS://c.test/g", "https://c.test/g"},
        {"http://a.test/b", "file:///etc/passwd", ""},
        {"http://a.test/b", "ftp://c.test/x", ""},
        {"http://a.test/b", "javascript:alert(1)", ""},
        {"", "/d", ""},
        {"http://a.test/b", "http://exa mple/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.target, ResolveRedirectUrl(c.current, c.location)) << c.current << " + " << c.location;
}
