// Whether a frame may get a card's password: only a page of the card's own site, by scheme, port and
// host under the public suffix list; every look-alike, downgrade and odd address is refused with a
// sentence for the status bar.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "browser/LoginOrigin.h"

using namespace std::string_view_literals;

namespace {

struct Case {
    const char* card;
    const char* frame;
    bool allowed;
    const char* reason = nullptr;  // a part the status bar sentence must hold, when given
};

void expectCases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("card \"") + c.card + "\", frame \"" + c.frame + "\"");
        const browser::OriginVerdict verdict = browser::mayFillLogin(c.card, c.frame);
        EXPECT_EQ(verdict.allowed, c.allowed) << verdict.reason;
        if (c.allowed) {
            EXPECT_EQ(verdict.reason, "");
        } else {
            EXPECT_EQ(verdict.reason.rfind("Nothing was filled: ", 0), 0u) << verdict.reason;
            EXPECT_EQ(verdict.reason.back(), '.');
        }
        if (c.reason) {
            EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
        }
    }
}

TEST(LoginOrigin, SameHostOrAHostUnderItOfTheSameSite) {
    expectCases({
        {"https://example.org/login", "https://example.org/account?next=1#top", true},
        {"https://example.org", "https://login.example.org/", true},
        {"https://example.org", "https://a.b.example.org/", true},
        {"https://HTTPS.Example.ORG/", "HTTPS://https.EXAMPLE.org/", true},
        {"https://example.co.uk", "https://login.example.co.uk/", true},
        {"https://login.example.org", "https://example.org/", false, "in a page of example.org, not login.example.org"},
        {"https://login.example.org", "https://other.example.org/", false, "other.example.org, not login.example.org"},
        {"https://example.org", "https://evil.test/", false, "in a page of evil.test, not example.org."},
    });
}

TEST(LoginOrigin, LookAlikeHostsAreOtherSites) {
    expectCases({
        {"https://example.org", "https://example.org.evil.test/", false},
        {"https://example.org", "https://evil-example.org/", false},
        {"https://example.org", "https://evilexample.org/", false},
        {"https://example.org", "https://examp1e.org/", false},
        {"https://example.org", "https://example.com/", false},
        {"https://example.org", "https://org/", false},
        // A Cyrillic "а" (U+0430): the page shows as its punycode form, which is shown in the refusal.
        {"https://example.org", "https://xn--exmple-4nf.org/", false, "xn--exmple-4nf.org, not example.org"},
        {"https://ex\u0430mple.org", "https://example.org/", false, "example.org, not xn--exmple-4nf.org"},
        {"https://ex\u0430mple.org/", "https://xn--exmple-4nf.org/", true},
        // Hosts typed in Unicode compare in their ASCII form, case folded.
        {"https://b\u00fccher.example", "https://xn--bcher-kva.example/", true},
        {"https://\uff45xample.org", "https://example.org/", true},  // a full-width "e", as browsers map it
        {"https://B\u00dcCHER.example", "https://xn--bcher-kva.example/", true},
        {"https://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444", "https://login.xn--e1afmkfd.xn--p1ai/", true},
        // U+2100 maps to "a/c": a slash is no part of a host, whatever it was mapped from.
        {"https://example.org", "https://evil.test\xe2\x84\x80.example.org/", false, "has a host that is not valid"},
        {"https://ex\xffmple.org", "https://example.org/", false, "the card's address has a host that is not valid"},
    });
}

TEST(LoginOrigin, SameSchemeOnlyAndAMissingSchemeIsHttps) {
    expectCases({
        {"https://example.org", "http://example.org/", false,
         "the page is http://example.org but the card is for https://example.org."},
        {"http://example.org", "https://example.org/", false, "the page is https://example.org but"},
        {"http://example.org", "http://example.org/", true},
        {"ftp://example.org", "https://example.org/", false, "the card's address uses ftp:, not http or https."},
        {"telnet://example.org", "http://example.org/", false},
        {"mailto:someone@example.org", "https://example.org/", false, "uses mailto:"},
        // No scheme typed: an https card, never an http one.
        {"example.org/login", "https://example.org/login", true},
        {"example.org/login", "http://example.org/login", false, "but the card is for https://example.org."},
        {"www.example.org", "https://login.www.example.org/", true},
        {"example.org:8443/x", "https://example.org:8443/", true},
        {"localhost:3000", "https://localhost:3000/", true},
        {"  https://example.org/ \n", "https://example.org", true},
    });
}

TEST(LoginOrigin, SamePortWithTheDefaultsSpelledOrNot) {
    expectCases({
        {"https://example.org:443", "https://example.org/", true},
        {"https://example.org", "https://example.org:443/", true},
        {"http://example.org:80/", "http://example.org", true},
        {"https://example.org:0443", "https://example.org/", true},
        {"https://example.org:", "https://example.org/", true},
        {"https://example.org:80", "https://example.org:80/", true},
        {"https://example.org:8443", "https://example.org/", false,
         "the page is https://example.org but the card is for https://example.org:8443."},
        {"https://example.org", "https://login.example.org:8443/", false, "https://login.example.org:8443 but"},
        {"https://example.org:65536", "https://example.org/", false, "a port that is not a number from 0 to 65535"},
        {"https://example.org:44a3", "https://example.org/", false, "port"},
        {"https://example.org", "https://example.org:-1/", false, "the focused field's page has a port"},
    });
}

TEST(LoginOrigin, UserPartsAreSkippedAndNeverTakenForTheHost) {
    expectCases({
        {"https://example.org", "https://example.org@evil.test/", false, "in a page of evil.test, not example.org"},
        {"https://example.org", "https://user:pw@example.org/", true},
        {"https://user:pw@example.org/", "https://example.org/", true},
        {"https://evil.test@example.org/", "https://example.org/", true},
        {"https://example.org", "https://a@b@evil.test/", false, "evil.test"},
        {"https://example.org", "https://example.org:443@evil.test/", false, "evil.test"},
        {"https://example.org", "https://evil.test\\@example.org/", false, "evil.test"},
        {"https://example.org", "https://evil.test/@example.org", false},
        {"https://example.org", "https://evil.test?@example.org", false},
        {"https://example.org", "https://evil.test#@example.org", false},
    });
}

TEST(LoginOrigin, TrailingDotsAndBadLabels) {
    expectCases({
        {"https://example.org.", "https://example.org/", true},
        {"https://example.org", "https://login.example.org./", true},
        {"https://example.org..", "https://example.org/", false, "has a host that is not valid"},
        {"https://.example.org", "https://example.org/", false},
        {"https://a..example.org", "https://a..example.org/", false},
        {"https://exa mple.org", "https://exa mple.org/", false},
        {"https://ex%61mple.org", "https://example.org/", false},
        {"https://example.org", "https://ex%61mple.org/", false},
    });
}

// A card whose host has no registrable domain (a public suffix, a single label) fills that host only,
// and a host under the card's host but of another registrable domain is another site.
TEST(LoginOrigin, PublicSuffixesEndASite) {
    expectCases({
        {"https://github.io", "https://github.io/", true},
        {"https://github.io", "https://evil.github.io/", false, "a card for github.io fills only that host"},
        {"https://user.github.io", "https://other.github.io/", false},
        {"https://user.github.io", "https://www.user.github.io/", true},
        {"https://co.uk", "https://example.co.uk/", false},
        {"http://localhost:8080", "http://localhost:8080/", true},
        {"http://localhost", "http://evil.localhost/", false},
        // s3.amazonaws.com is a suffix below a registrable domain: a bucket there is its own site.
        {"https://amazonaws.com", "https://login.amazonaws.com/", true},
        {"https://amazonaws.com", "https://bucket.s3.amazonaws.com/", false, "another site than amazonaws.com"},
        {"https://kawasaki.jp", "https://shop.foo.kawasaki.jp/", false},
    });
}

TEST(LoginOrigin, IpAddressesMatchOnlyThemselves) {
    expectCases({
        {"http://192.168.1.1", "http://192.168.1.1/", true},
        {"http://192.168.1.1", "http://192.168.1.10/", false},
        {"http://1.2.3.4", "http://5.1.2.3.4/", false},
        {"http://127.1", "http://127.0.0.1/", false, "the card's address has a host that is not valid"},
        {"http://0x7f.0.0.1", "http://127.0.0.1/", false},
        {"http://[::1]:8080", "http://[0:0:0:0:0:0:0:1]:8080/", true},
        {"http://[::1]", "http://[::2]/", false, "[::2], not [::1]"},
        {"http://[::1%25lo]", "http://[::1]/", false},
        {"http://[::1", "http://[::1]/", false},
        {"http://[::1]x", "http://[::1]/", false},
        {"http://[::1]", "http://[::1]:80/", true},
    });
}

TEST(LoginOrigin, FramesThatAreNoWebPageGetNothing) {
    expectCases({
        {"https://example.org", "about:blank", false, "the focused field's page uses about:, not http or https."},
        {"https://example.org", "about:srcdoc", false},
        {"https://example.org", "data:text/html,<form><input type=password>", false, "uses data:"},
        {"https://example.org", "javascript:alert(1)", false},
        {"https://example.org", "file:///home/me/example.org/login.html", false},
        {"https://example.org", "blob:https://example.org/0d6c7e7a", false},
        {"https://example.org", "chrome://settings", false},
        {"https://example.org", "example.org/login", false, "the focused field's page is not a web address"},
    });
}

TEST(LoginOrigin, EmptyAndGarbageAreRefusedWithAReason) {
    const std::string longLabel(64, 'a');
    const std::string longHost = std::string(250, 'a') + ".org";  // 254 characters
    expectCases({
        {"", "https://example.org/", false, "the card's address is empty"},
        {"https://example.org", "", false, "the focused field's page is empty"},
        {" \t\n", "https://example.org/", false, "is empty"},
        {"https://", "https://example.org/", false, "the card's address has no host"},
        {"https:///path", "https:///path", false, "has no host"},
        {"https:example.org", "https://example.org/", false, "has no host"},
        {"https://example.org", "\x01\x02", false},
        {"://example.org", "https://example.org/", false},
        {"@", "https://example.org/", false},
        {"https://example.org", "https://\xff\xfe/", false},
        {("https://" + longLabel + ".org").c_str(), ("https://" + longLabel + ".org").c_str(), false},
        {("https://" + longHost).c_str(), ("https://" + longHost).c_str(), false},
    });
    // A NUL inside an address ends nothing: the host holding it is not valid.
    EXPECT_FALSE(browser::mayFillLogin("https://example.org", "https://example.org\0.evil.test/"sv).allowed);
    EXPECT_FALSE(browser::mayFillLogin("https://exa\0mple.org"sv, "https://exa").allowed);
}

// A login noted on one page is given back only while the window shows a page of the same site.
TEST(LoginOrigin, SameSiteIsSchemeAndRegistrableDomain) {
    struct SiteCase {
        const char* one;
        const char* other;
        bool same;
    };
    const SiteCase cases[] = {
        {"https://example.org/login", "https://example.org/account?x=1#top", true},
        {"https://login.example.org/", "https://www.example.org/", true},
        {"https://example.co.uk/", "https://id.example.co.uk/", true},
        {"https://Example.ORG./", "https://example.org/", true},
        {"https://example.org:8443/", "https://example.org/", true},  // the port is no part of the site
        {"https://me:secret@example.org/", "https://example.org/", true},
        {"http://example.org/", "https://example.org/", false},
        {"https://example.org/", "https://example.com/", false},
        {"https://example.org/", "https://example.org.evil.test/", false},
        {"https://a.github.io/", "https://b.github.io/", false},  // a public suffix ends the site
        {"https://github.io/", "https://github.io/x", true},
        {"http://127.0.0.1:8000/", "http://127.0.0.1:9000/", true},
        {"http://127.0.0.1/", "http://localhost/", false},
        {"http://localhost/", "http://localhost:1/", true},
        {"http://[::1]/", "http://[::1]:8080/a", true},
        {"about:blank", "about:blank", false},
        {"data:text/html,x", "data:text/html,x", false},
        {"", "", false},
        {"example.org/login", "https://example.org/", false},  // a page address always has its scheme
    };
    for (const SiteCase& c : cases) {
        SCOPED_TRACE(std::string(c.one) + " | " + c.other);
        EXPECT_EQ(browser::sameSite(c.one, c.other), c.same);
        EXPECT_EQ(browser::sameSite(c.other, c.one), c.same);
    }
}

}  // namespace
