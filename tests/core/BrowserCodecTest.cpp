// The browser interface's texts: verb table, item building, reply reading, error names, bus names
// and the address sent for automatic access.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/BrowserChoice.h"
#include "browser/CommandLine.h"
#include "browser/DdeBusNames.h"
#include "browser/DdeCodec.h"
#include "browser/DdeErrors.h"
#include "browser/DdeVerbs.h"

using namespace std::string_literals;
using dde::Arg;
using dde::Value;

namespace {

TEST(DdeVerbs, TableHoldsTheTwentySevenVerbsInOrder) {
    EXPECT_EQ(dde::verbText(dde::WWW_Activate), "WWW_Activate");
    EXPECT_EQ(dde::verbText(dde::WWW_GetWindowInfo), "WWW_GetWindowInfo");
    EXPECT_EQ(dde::verbText(dde::WWW_OpenURL), "WWW_OpenURL");
    EXPECT_EQ(dde::verbText(26), "WWW_WindowChange");
    // Our own topics follow the 27; the program's own server answers none of them.
    EXPECT_EQ(dde::verbText(dde::QV_FillLogin), "QV_FillLogin");
    EXPECT_EQ(dde::verbText(dde::QV_TakeLogin), "QV_TakeLogin");
    EXPECT_EQ(dde::verbText(dde::kAllVerbCount), "");
    EXPECT_EQ(dde::verbText(-1), "");
    for (int i = 0; i < dde::kVerbCount; ++i) {
        EXPECT_EQ(dde::verbIndex(dde::verbText(i)), i);
    }
    EXPECT_EQ(dde::verbIndex("QV_FillLogin"), -1);
    EXPECT_EQ(dde::verbIndex("www_openurl"), -1);  // topics compare exactly
    EXPECT_EQ(dde::verbIndex("WWW_Nothing"), -1);
}

TEST(DdeCodec, ItemsKeepTheCommasOfMissingArguments) {
    const struct {
        const char* types;
        std::vector<Arg> args;
        std::string item;
    } cases[] = {
        // The address with its inner quote escaped; missing file name, form data and MIME type.
        {"QCS,QCS,DW,DW,QCS,QCS,CS",
         {Value{"http://a/\"b\""s}, {}, Value{4294967295u}, Value{0u}, {}, {}, Value{"Quorvan1"s}},
         "\"http://a/\\\"b\\\"\",,4294967295,0,,,Quorvan1"},
        {"DW,DW", {Value{0u}, Value{0u}}, "0,0"},
        {"DW", {Value{4294967295u}}, "4294967295"},
        {"BL,BL,CS", {Value{true}, Value{false}, Value{"a,b"s}}, "TRUE,FALSE,a,b"},
        {"QCS", {Value{"back\\slash"s}}, "\"back\\slash\""},  // a lone backslash stays as it is
        {"DW,QCS,DW", {}, ",,"},
        {"DW,XX,DW", {Value{1u}, Value{2u}, Value{3u}}, "1,"},  // an unknown code ends the item
        {"DW", {Value{"text"s}}, ""},                           // the wrong kind counts as missing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dde::buildItem(c.types, c.args), c.item) << c.types;
    }
}

TEST(DdeCodec, TextRepliesSplitAtCommasOutsideQuotes) {
    // A title holding a comma and escaped quotes is read whole; the text ends at its zero byte.
    const auto info = dde::readReply("\"http://x/?a=1\",\"News, today: \\\"big\\\"\"\0garbage"s, "QCS,QCS");
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(dde::textOf(info[0]), "http://x/?a=1");
    EXPECT_EQ(dde::textOf(info[1]), "News, today: \"big\"");

    const auto mixed = dde::readReply("12,,true,plain text,\"q\"", "DW,QCS,BL,CS,XX,QCS");
    ASSERT_EQ(mixed.size(), 5u);  // the unknown code takes no output
    EXPECT_EQ(dde::numberOf(mixed[0]), 12u);
    EXPECT_EQ(dde::textOf(mixed[1]), "");  // an empty field is missing
    EXPECT_TRUE(dde::truthOf(mixed[2]));   // any case
    EXPECT_EQ(dde::textOf(mixed[3]), "plain text");
    EXPECT_EQ(dde::textOf(mixed[4]), "");  // past the fields: missing

    const auto missing = dde::readReply(""s, "DW,QCS,BL");
    EXPECT_EQ(dde::numberOf(missing[0]), 0u);
    EXPECT_EQ(dde::textOf(missing[1]), "");
    EXPECT_FALSE(dde::truthOf(missing[2]));
    // An unclosed quote runs to the end; a number too big for 32 bits stops at the largest.
    EXPECT_EQ(dde::textOf(dde::readReply("\"open, still", "QCS")[0]), "open, still");
    EXPECT_EQ(dde::numberOf(dde::readReply("99999999999,1", "DW,DW")[0]), 4294967295u);
}

TEST(DdeCodec, SingleNumberAndTruthRepliesAreRawBytes) {
    EXPECT_EQ(dde::numberOf(dde::readReply("\x05\x00\x00\x00"s, "DW")[0]), 5u);
    EXPECT_EQ(dde::numberOf(dde::readReply("\xff\xff\xff\xff"s, "DW")[0]), 4294967295u);
    EXPECT_EQ(dde::numberOf(dde::readReply("7\0"s, "DW")[0]), 0u);  // never text; too short reads 0
    EXPECT_EQ(dde::numberOf(dde::readReply("1234"s, "DW")[0]), 0x34333231u);
    EXPECT_TRUE(dde::truthOf(dde::readReply("\x01\x00"s, "BL")[0]));
    EXPECT_FALSE(dde::truthOf(dde::readReply("\x00\x00"s, "BL")[0]));
    EXPECT_FALSE(dde::truthOf(dde::readReply("\x01"s, "BL")[0]));
    EXPECT_EQ(dde::rawNumber(0x01020304u), "\x04\x03\x02\x01"s);
    EXPECT_EQ(dde::rawTruth(true), "\x01\x00"s);
}

TEST(DdeErrors, NamesAsTheProgramShowsThem) {
    EXPECT_EQ(dde::errorText(0), "");
    EXPECT_EQ(dde::errorText(dde::DMLERR_ADVACKTIMEOUT), "ADVACKTIMEOUT");
    EXPECT_EQ(dde::errorText(dde::DMLERR_MEMORY_ERROR), "DMLERR_MEMORY_ERROR");
    EXPECT_EQ(dde::errorText(dde::DMLERR_NOTPROCESSED), "DMLERR_NOTPROCESSED");
    EXPECT_EQ(dde::errorText(dde::DMLERR_NO_CONV_ESTABLISHED), "NO_CONV_ESTABLISHED");
    EXPECT_EQ(dde::errorText(dde::DMLERR_UNFOUND_QUEUE_ID), "UNFOUND_QUEUE_ID");
    EXPECT_EQ(dde::errorText(0x4012), "Uknown Error");
    for (std::uint32_t e = 0x4000; e <= 0x4011; ++e) {
        EXPECT_EQ(dde::errorFromWireName(dde::wireErrorName(e)), e);
    }
    EXPECT_EQ(dde::wireErrorName(dde::DMLERR_NOTPROCESSED), "NOTPROCESSED");
    EXPECT_EQ(dde::errorFromWireName("NOPE"), 0u);
}

TEST(DdeBusNames, ServiceNamesFoldToOneValidBusName) {
    EXPECT_EQ(dde::busNameForService("Netscape"), "org.orvel.quorvane.dde.netscape");
    EXPECT_EQ(dde::busNameForService("IExplore"), dde::busNameForService("Iexplore"));
    EXPECT_EQ(dde::busNameForService("Quorvan12"), "org.orvel.quorvane.dde.quorvan12");
    EXPECT_EQ(dde::busNameForService("My_Browser 2"), "org.orvel.quorvane.dde.my_5fbrowser_202");
    EXPECT_EQ(dde::busNameForService("\xe9t\xc9"), "org.orvel.quorvane.dde._e9t_c9");
    EXPECT_EQ(dde::busNameForService(""), "");
    EXPECT_EQ(dde::busNameForService(std::string(200, '.')), "");  // too long for a bus name
    EXPECT_TRUE(dde::sameDdeName("QUORVAN1", "Quorvan1"));
    EXPECT_FALSE(dde::sameDdeName("Quorvan1", "Quorvan11"));
}

TEST(BrowserChoice, ServiceNamesByChoiceAndCommand) {
    using browser::Command;
    EXPECT_EQ(browser::serviceNameForChoice(0, Command::LoadWebPage), "Netscape");
    EXPECT_EQ(browser::serviceNameForChoice(0, Command::GetWebPage), "Netscape");
    EXPECT_EQ(browser::serviceNameForChoice(1, Command::GetWebPage), "IExplore");
    EXPECT_EQ(browser::serviceNameForChoice(1, Command::LoadWebPage), "Iexplore");
    EXPECT_EQ(browser::serviceNameForChoice(1, Command::FixedPage), "Iexplore");
    EXPECT_EQ(browser::serviceNameForChoice(2, Command::LoadWebPage), "");
}

TEST(BrowserChoice, AutomaticAccessKeepsTheCardsSchemeAndHost) {
    const struct {
        const char* address;
        const char* user;
        const char* password;
        const char* sent;
    } cases[] = {
        {"http://bank.example/login", "U", "P", "http://U:P@bank.example/login"},
        {"ftp://files.example", "U", "P", "ftp://U:P@files.example"},
        // Not "http://user:pw@/bank.example/": the scheme and host stay.
        {"https://bank.example/", "ann", "pw", "https://ann:pw@bank.example/"},
        {"HTTPS://bank.example:8443?x#y", "a", "b", "HTTPS://a:b@bank.example:8443?x#y"},
        {"telnet://host.example:23", "root", "", "telnet://root:@host.example:23"},
        // Characters that would change the host are percent-encoded; text goes as UTF-8.
        {"https://bank.example/", "ann@evil.example/", "p:w@x",
         "https://ann%40evil.example%2F:p%3Aw%40x@bank.example/"},
        {"http://bank.example/", "J\xfcrgen", "\x80 1", "http://J%C3%BCrgen:%E2%82%AC%201@bank.example/"},
        // A user part written into the address is replaced by the card's.
        {"http://old:secret@bank.example/", "U", "P", "http://U:P@bank.example/"},
        // Anything else goes unchanged.
        {"bank.example/login", "U", "P", "bank.example/login"},
        {"mailto:ann@example.org", "U", "P", "mailto:ann@example.org"},
        {"file:///home/ann/x.html", "U", "P", "file:///home/ann/x.html"},
        {"http:///nohost", "U", "P", "http:///nohost"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(browser::automaticAccessAddress(c.address, c.user, c.password), c.sent) << c.address;
    }
}

TEST(BrowserChoice, ReportedAddressLosesItsUserPart) {
    const struct {
        const char* reported;
        const char* address;
        const char* user;
        const char* password;
        bool hadUserPart;
    } cases[] = {
        {"http://webuser:p%40ss%3Aw0rd@host/a/b?q=1#top", "http://host/a/b?q=1#top", "webuser", "p@ss:w0rd", true},
        {"https://ann@bank.example:8443", "https://bank.example:8443", "ann", "", true},
        {"ftp://:pw@files.example/", "ftp://files.example/", "", "pw", true},
        {"http://J%C3%BCrgen:%E2%82%AC%201@h/", "http://h/", "J\xfcrgen", "\x80 1", true},
        // A user part that is no Windows-1252 text still leaves the address, and is dropped.
        {"http://u:%CE%A9@h/", "http://h/", "", "", true},
        {"http://u:%E4@h/", "http://h/", "", "", true},
        // An "@" outside the host part is no user part; addresses without one come back unchanged.
        {"http://host/path@x?a=b@c#d@e", "http://host/path@x?a=b@c#d@e", "", "", false},
        {"mailto:ann@example.org", "mailto:ann@example.org", "", "", false},
        {"http://host.example/", "http://host.example/", "", "", false},
        {"", "", "", "", false},
    };
    for (const auto& c : cases) {
        const browser::ReportedAddress r = browser::withoutUserPart(c.reported);
        EXPECT_EQ(r.address, c.address) << c.reported;
        EXPECT_EQ(r.userId, c.user) << c.reported;
        EXPECT_EQ(r.password, c.password) << c.reported;
        EXPECT_EQ(r.hadUserPart, c.hadUserPart) << c.reported;
    }
    // What automatic access sends comes back apart as it went in.
    for (const char* password : {"p@ss:w0rd", "a/b?c#d", "%41 100%", "\x80\xe9"}) {
        const browser::ReportedAddress r =
            browser::withoutUserPart(browser::automaticAccessAddress("https://bank.example/x", "ann@home", password));
        EXPECT_EQ(r.address, "https://bank.example/x");
        EXPECT_EQ(r.userId, "ann@home");
        EXPECT_EQ(r.password, password);
    }
}

TEST(CommandLine, SplitAsAShellWouldWithoutExpanding) {
    using V = std::vector<std::string>;
    const struct {
        const char* line;
        V words;
    } cases[] = {
        {"/usr/bin/chromium", V{"/usr/bin/chromium"}},
        {"  chromium   --new-window\t x ", V{"chromium", "--new-window", "x"}},
        {"fake 'two words' \"a \\\"b\\\" $HOME\" c\\ d", V{"fake", "two words", "a \"b\" $HOME", "c d"}},
        {"'/opt/My Browser/run' --profile=\"x y\"", V{"/opt/My Browser/run", "--profile=x y"}},
        {"it''s \"\"", V{"its", ""}},
        {"", V{}},
        {"   ", V{}},
        {"broken 'quote", V{}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(browser::splitCommandLine(c.line), c.words) << c.line;
    }
}

}  // namespace
