// The browser commands against a browser side built from docs/browser-protocol.md, on the test's
// private session bus: what Quorvane sends, how it reads the answers, the browser-not-running path,
// Quorvane's own small server, and that no command runs while one waits.

#include <QCheckBox>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "ScriptedBrowser.h"
#include "ScriptedHarness.h"
#include "browser/DdeVerbs.h"
#include "cardstore/CardList.h"
#include "prefs/MemorySettings.h"
#include "prefs/SettingKeys.h"
#include "ui/browser/DDEObject.h"
#include "ui/browser/Ddeml.h"
#include "ui/cards/CardDlg.h"
#include "ui/cards/QuorvaneDoc.h"
#include "ui/cards/QuorvaneView.h"
#include "ui/common/CommandBlock.h"
#include "ui/frame/AboutDlg.h"
#include "ui/frame/AppInfo.h"
#include "ui/frame/CommandIds.h"
#include "ui/frame/CommandTable.h"
#include "ui/frame/MainFrame.h"
#include "ui/frame/StatusMessagePane.h"

namespace {

const QString kNotRunning = QStringLiteral("Could not connect to the browser, browser is not running.");

/// A program that notes its arguments, one a line, in "<itself>.args" and ends.
QString writeFakeBrowser(const QString& dir, const QString& name) {
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

/// Watches the "Message" window while a command runs: its texts in order and whether the main
/// window was disabled meanwhile.
class StatusWatch : public QObject {
public:
    explicit StatusWatch(CMainFrame* frame) : m_frame(frame) {
        connect(&m_timer, &QTimer::timeout, this, [this] { sample(); });
        m_timer.start(50);
    }
    QStringList texts;
    bool frameDisabled = false;

private:
    void sample() {
        auto* window = m_frame->findChild<QDialog*>(QStringLiteral("BrowserStatusWindow"));
        if (!window || !window->isVisible()) {
            return;
        }
        frameDisabled = frameDisabled || !m_frame->isEnabled();
        const QString text = window->findChild<QLabel*>()->text();
        if (texts.isEmpty() || texts.last() != text) {
            texts << text;
        }
    }
    CMainFrame* m_frame;
    QTimer m_timer;
};

/// A started program with one document holding a web card and cards of other categories.
struct Fixture {
    explicit Fixture(const std::function<void(MemorySettings&)>& preset = {}) : h({}, preset) {
        writeCardFile(
            h.path("cards.qvf"),
            {{0, "Bank", "https://bank.example/log\"in", "ann@x", "p:w"}, {0, "Blank", ""}, {7, "Savings", "Branch"}});
        h.open(h.path("cards.qvf"));
    }
    Card* select(int categoryId, const QString& name) {
        h.tree()->SelectItem(h.cardItem(categoryId, name));
        return h.tree()->GetSelectedCard();
    }
    void selectCategory(const QString& name) { h.tree()->SelectItem(h.tree()->GetCategoryItem(name)); }
    Harness h;
};

QByteArray quorvanName() {
    return "Quorvan" + QByteArray::number(CDDEObject::serialCounter());
}

}  // namespace

class BrowserTest : public QObject {
    Q_OBJECT
private slots:
    void loadWebPageSendsTheCardsAddress();
    void loadWebPageWithoutAddressDoesNothing();
    void getWebPageMakesACardByCategory();
    void formLoginsThroughTheBrowser();
    void fixedPagesAndTheAboutBox();
    void browserNotRunning();
    void ownServerAnswersTheBrowser();
    void noCommandRunsInsideAWait();
    void errorsFromTheBrowserAreShown();
    void ddeLayerCalls();
};

void BrowserTest::loadWebPageSendsTheCardsAddress() {
    const QStringList withActivate = {"Connect WWW_OpenURL",  "Disconnect WWW_OpenURL",  "Connect WWW_Activate",
                                      "Request WWW_Activate", "Disconnect WWW_Activate", "Connect WWW_OpenURL",
                                      "Request WWW_OpenURL",  "Disconnect WWW_OpenURL"};
    const QStringList withoutActivate = {"Connect WWW_OpenURL", "Disconnect WWW_OpenURL", "Connect WWW_OpenURL",
                                         "Request WWW_OpenURL", "Disconnect WWW_OpenURL"};
    const struct {
        int choice;  // -1: not set, which is Netscape for this command
        bool newWindow;
        bool automatic;
        const char* service;
        QByteArray window;
        QByteArray address;
    } cases[] = {
        {-1, false, false, "Netscape", "4294967295", "\"https://bank.example/log\\\"in\""},
        {0, true, false, "Netscape", "0", "\"https://bank.example/log\\\"in\""},
        {1, false, true, "Iexplore", "4294967295", "\"https://ann%40x:p%3Aw@bank.example/log\\\"in\""},
        {1, true, true, "Iexplore", "0", "\"https://ann%40x:p%3Aw@bank.example/log\\\"in\""},
    };
    ScriptedBrowser netscape(QStringLiteral("Netscape"));
    ScriptedBrowser explorer(QStringLiteral("IExplore"));
    QVERIFY(netscape.start() && explorer.start());
    Fixture f;
    std::uint32_t serial = CDDEObject::serialCounter();
    for (const auto& c : cases) {
        netscape.calls.clear();
        explorer.calls.clear();
        if (c.choice >= 0) {
            writeSetting(*f.h.settings, settings::kChooseWebBrowser, c.choice);
        }
        Card* card = f.select(0, "Bank");
        card->newBrowserWindow = c.newWindow ? 1 : 0;
        card->automaticAccess = c.automatic ? 1 : 0;
        QVERIFY(f.h.run(cmd::LoadWebPage));
        ScriptedBrowser& browser = QLatin1String(c.service) == "Netscape" ? netscape : explorer;
        const bool activates = QLatin1String(c.service) == "Netscape";
        // With automatic access the browser is asked to fill the login form too; this one does
        // not know how ("not processed"), and that is no error.
        const QStringList fill = {"Connect QV_FillLogin", "Request QV_FillLogin", "Disconnect QV_FillLogin"};
        QTRY_COMPARE(browser.trace(), (activates ? withActivate : withoutActivate) + (c.automatic ? fill : QStringList()));
        QCOMPARE(browser.calls.first().service, QString::fromLatin1(c.service));
        QCOMPARE(CDDEObject::serialCounter(), ++serial);  // a new own name for every command
        if (activates) {
            QCOMPARE(browser.requestItem("WWW_Activate"), c.window + ",0");
        }
        QCOMPARE(browser.requestItem("WWW_OpenURL"), c.address + ",," + c.window + ",0,,," + quorvanName());
        QVERIFY((activates ? explorer : netscape).calls.isEmpty());
    }
    QVERIFY(f.h.prompter.messages().isEmpty());
    QVERIFY(CDDEObject::objects().empty());
}

void BrowserTest::loadWebPageWithoutAddressDoesNothing() {
    ScriptedBrowser netscape(QStringLiteral("Netscape"));
    QVERIFY(netscape.start());
    Fixture f;
    f.select(0, "Blank");
    const std::uint32_t serial = CDDEObject::serialCounter();
    QVERIFY(f.h.run(cmd::LoadWebPage));
    // Every conversation starts with a Connect that the command waits for and the browser records
    // before it answers: none recorded now means none was started, then or later.
    QVERIFY(netscape.calls.isEmpty());
    netscape.stop();  // nor when the browser is not running: no message, no wait
    QVERIFY(f.h.run(cmd::LoadWebPageButton));
    QVERIFY(netscape.calls.isEmpty());
    QCOMPARE(CDDEObject::serialCounter(), serial);
    QVERIFY(f.h.prompter.messages().isEmpty());
}

void BrowserTest::getWebPageMakesACardByCategory() {
    ScriptedBrowser explorer(QStringLiteral("IExplore"));  // the default choice of this command
    QVERIFY(explorer.start());
    Fixture f;
    const struct {
        const char* category;
        bool editor;
        bool attributes;
    } cases[] = {
        {"WWW Sites", true, true},
        {"FTP Servers", true, true},
        {"Software Keys", true, false},
        {"Bank Accounts", false, false},
    };
    for (const auto& c : cases) {
        explorer.calls.clear();
        f.selectCategory(QString::fromLatin1(c.category));
        const int id = CMainFrame::CategoryIdFromName(QString::fromLatin1(c.category));
        const int before = f.h.doc()->GetCategoryList(id)->GetCardCount();
        f.h.doc()->SetModifiedFlag(false);
        CardDlgData shown;
        bool attributes = false;
        if (c.editor) {
            f.h.prompter.onDialog<CCardDlg>([&](CCardDlg& dlg) {
                shown = dlg.data();
                attributes = dlg.automaticAccessBox()->isEnabled() && dlg.newBrowserWindowBox()->isEnabled();
                dlg.field(2)->setText(QStringLiteral("me"));
                return int(QDialog::Accepted);
            });
        }
        QVERIFY(f.h.run(cmd::GetWebPage));
        // The browser is asked first, whatever the category; for a category whose cards keep a
        // login, also for the login typed there (this browser notes none).
        const bool login = QLatin1String(c.category) == "WWW Sites" || QLatin1String(c.category) == "FTP Servers";
        QTRY_COMPARE(explorer.trace(),
                     (QStringList{"Connect WWW_OpenURL", "Disconnect WWW_OpenURL", "Connect WWW_GetWindowInfo",
                                  "Request WWW_GetWindowInfo", "Disconnect WWW_GetWindowInfo"}) +
                         (login ? QStringList{"Connect QV_TakeLogin", "Request QV_TakeLogin", "Disconnect QV_TakeLogin"}
                                : QStringList()));
        QCOMPARE(explorer.calls.first().service, QStringLiteral("IExplore"));
        QCOMPARE(explorer.requestItem("WWW_GetWindowInfo"), QByteArray("4294967295"));
        if (!c.editor) {
            QCOMPARE(f.h.prompter.messages(), QStringList{"This command is not supported for this category."});
            QCOMPARE(f.h.doc()->GetCategoryList(id)->GetCardCount(), before);
            f.h.prompter.reset();
            continue;
        }
        QVERIFY(f.h.prompter.messages().isEmpty());
        QCOMPARE(shown.firstField, explorer.pageTitle);  // the title's comma and quotes read whole
        QCOMPARE(shown.secondField, explorer.pageAddress);
        QCOMPARE(shown.category, QString::fromLatin1(c.category));
        QCOMPARE(attributes, c.attributes);
        QCOMPARE(f.h.doc()->GetCategoryList(id)->GetCardCount(), before + 1);
        const Card* made = f.h.doc()->GetCategoryList(id)->GetCardAt(before);
        QCOMPARE(made->firstField, std::string("News, today: \"big\""));
        QCOMPARE(made->thirdField, std::string("me"));
        QVERIFY(!made->dateText.empty());
        QVERIFY(f.h.doc()->IsModified());
    }

    // A page opened with automatic access: the user part leaves the address; in a category with a
    // user ID and a password it fills them, elsewhere it is dropped.
    explorer.pageAddress = QStringLiteral("http://webuser:p%40ss%3Aw0rd@host.example:81/a?b=1#c");
    explorer.pageTitle = QStringLiteral("Caf\u00E9 \u20AC");
    for (const char* category : {"WWW Sites", "Software Keys"}) {
        const bool credentials = QLatin1String(category) == "WWW Sites";
        f.selectCategory(QString::fromLatin1(category));
        const int id = CMainFrame::CategoryIdFromName(QString::fromLatin1(category));
        CardDlgData shown;
        f.h.prompter.onDialog<CCardDlg>([&](CCardDlg& dlg) {
            shown = dlg.data();
            return int(QDialog::Accepted);
        });
        QVERIFY(f.h.run(cmd::GetWebPage));
        QCOMPARE(shown.secondField, QStringLiteral("http://host.example:81/a?b=1#c"));
        QCOMPARE(shown.thirdField, credentials ? QStringLiteral("webuser") : QString());
        QCOMPARE(shown.fourthField, credentials ? QStringLiteral("p@ss:w0rd") : QString());
        const CardList* list = f.h.doc()->GetCategoryList(id);
        const Card* made = list->GetCardAt(list->GetCardCount() - 1);
        QCOMPARE(made->firstField, std::string("Caf\xE9 \x80"));
        QCOMPARE(made->secondField, std::string("http://host.example:81/a?b=1#c"));
        QCOMPARE(made->fourthField, std::string(credentials ? "p@ss:w0rd" : ""));
    }
    f.h.prompter.reset();

    // A browser showing no page: no editor.
    explorer.pageAddress.clear();
    explorer.pageTitle.clear();
    explorer.calls.clear();
    f.selectCategory(QStringLiteral("WWW Sites"));
    QVERIFY(f.h.run(cmd::GetWebPageButton));
    QTRY_COMPARE(explorer.trace().size(), 5);
    QVERIFY(f.h.prompter.messages().isEmpty());
    QVERIFY(f.h.prompter.dialogs.isEmpty());
}

// The verbs of a browser side that fills login forms and notes logins typed by hand: what the
// window sends, and what it shows and keeps of the answers.
void BrowserTest::formLoginsThroughTheBrowser() {
    ScriptedBrowser netscape(QStringLiteral("Netscape"));
    ScriptedBrowser explorer(QStringLiteral("IExplore"));
    QVERIFY(netscape.start() && explorer.start());
    Fixture f;
    auto status = [&] { return f.h.frame()->messagePane()->notice(); };
    Card* card = f.select(0, "Bank");
    card->automaticAccess = 1;

    // Load Web Page: the page opens, then its form is filled and sent in the window it opened in.
    const struct {
        QByteArray answer;
        QString shown;
    } loads[] = {
        {"TRUE,TRUE,TRUE,\"\"", "Login sent to bank.example."},
        {"FALSE,FALSE,FALSE,\"Nothing was filled: the page is not of the card's site.\"",
         "Nothing was filled: the page is not of the card's site."},
        {"FALSE,FALSE,FALSE,\"Logged in by the site's HTTP authentication.\"",
         "Logged in by the site's HTTP authentication."},
    };
    for (const auto& load : loads) {
        netscape.calls.clear();
        netscape.fillLoginAnswer = load.answer;
        QVERIFY(f.h.run(cmd::LoadWebPage));
        QTRY_COMPARE(netscape.trace().size(), 11);
        QCOMPARE(netscape.trace().mid(8), (QStringList{"Connect QV_FillLogin", "Request QV_FillLogin",
                                                        "Disconnect QV_FillLogin"}));
        QCOMPARE(netscape.requestItem("QV_FillLogin"), QByteArray("5,\"https://bank.example/log\\\"in\",\"ann@x\",\"p:w\",TRUE"));
        QCOMPARE(status(), load.shown);
    }

    // A card with a one-time code setup hands it on (in its one plain form) for the code the site
    // asks after the login.
    netscape.calls.clear();
    card->note = "Branch 7\r\n  otpauth://totp/Bank:ann?secret=jbsw y3dp ehpk 3pxp\r\n";
    netscape.fillLoginAnswer = "TRUE,TRUE,TRUE,\"\",TRUE";
    QVERIFY(f.h.run(cmd::LoadWebPage));
    QTRY_COMPARE(netscape.trace().size(), 11);
    QCOMPARE(netscape.requestItem("QV_FillLogin"),
             QByteArray("5,\"https://bank.example/log\\\"in\",\"ann@x\",\"p:w\",TRUE,"
                        "\"otpauth://totp/Bank:ann?secret=JBSWY3DPEHPK3PXP&issuer=Bank\""));
    QCOMPARE(status(), QStringLiteral("Login and one-time code sent to bank.example."));
    card->note.clear();

    // Fill Login: the page in front, never sent; nothing opened or activated first.
    netscape.calls.clear();
    netscape.fillLoginAnswer = "TRUE,TRUE,FALSE,\"\"";
    card->automaticAccess = 0;  // not needed for this command
    QVERIFY(f.h.run(cmd::FillLogin));
    QTRY_COMPARE(netscape.trace(), (QStringList{"Connect WWW_OpenURL", "Disconnect WWW_OpenURL",
                                                 "Connect QV_FillLogin", "Request QV_FillLogin",
                                                 "Disconnect QV_FillLogin"}));
    QCOMPARE(netscape.requestItem("QV_FillLogin"),
             QByteArray("4294967295,\"https://bank.example/log\\\"in\",\"ann@x\",\"p:w\",FALSE"));
    QCOMPARE(status(), QStringLiteral("Login filled in on bank.example; press Enter in the browser to send it."));
    // A browser side that does not fill forms, and one that is not running: said in the status bar.
    netscape.fillLoginAnswer.clear();
    QVERIFY(f.h.run(cmd::FillLogin));
    QTRY_VERIFY(status().startsWith(QStringLiteral("Nothing was filled: the web browser does not fill login forms.")));
    netscape.stop();
    QVERIFY(f.h.run(cmd::FillLogin));
    QTRY_COMPARE(status(), kNotRunning);
    QVERIFY(f.h.prompter.messages().isEmpty());  // no error box for any of it

    // Get Web Page takes the login typed on the page shown: into the card, with Automatic Access on.
    // Logged in on another host of the site than the one shown: the card keeps the login page.
    const struct {
        QString page;
        QByteArray login;
        QString address;
    } takes[] = {
        {"https://news.example/home", "\"https://news.example/login?next=1\",\"me@x\",\"s\\\"ecret\"",
         "https://news.example/home"},
        {"https://www.news.example/home", "\"https://login.news.example/in\",\"me@x\",\"s\\\"ecret\"",
         "https://login.news.example/in"},
    };
    f.selectCategory(QStringLiteral("WWW Sites"));
    for (const auto& take : takes) {
        explorer.pageAddress = take.page;
        explorer.takeLoginAnswer = take.login;
        CardDlgData shown;
        f.h.prompter.onDialog<CCardDlg>([&](CCardDlg& dlg) {
            shown = dlg.data();
            return int(QDialog::Accepted);
        });
        QVERIFY(f.h.run(cmd::GetWebPage));
        QCOMPARE(explorer.requestItem("QV_TakeLogin"), QByteArray("4294967295"));
        QCOMPARE(shown.secondField, take.address);
        QCOMPARE(shown.thirdField, QStringLiteral("me@x"));
        QCOMPARE(shown.fourthField, QStringLiteral("s\"ecret"));
        QVERIFY(shown.automaticAccess);
        const CardList* list = f.h.doc()->GetCategoryList(0);
        QCOMPARE(list->GetCardAt(list->GetCardCount() - 1)->automaticAccess, 1);
        explorer.calls.clear();
    }
    f.h.prompter.reset();
}

void BrowserTest::fixedPagesAndTheAboutBox() {
    ScriptedBrowser netscape(QStringLiteral("Netscape"));
    ScriptedBrowser explorer(QStringLiteral("IExplore"));
    QVERIFY(netscape.start() && explorer.start());
    Harness h;
    const QByteArray home = QByteArray("\"") + kHomePageAddress + "\",,4294967295,0,,,";
    const QByteArray guide = QByteArray("\"") + kUserGuideAddress + "\",,4294967295,0,,,";

    QVERIFY(h.run(cmd::OnlineDocumentation));  // default: the "Explorer" browser, no Activate
    QTRY_COMPARE(explorer.trace().size(), 5);
    QCOMPARE(explorer.requestItem("WWW_Activate"), QByteArray());
    QCOMPARE(explorer.requestItem("WWW_OpenURL"), guide + quorvanName());

    writeSetting(*h.settings, settings::kChooseWebBrowser, 0);
    QVERIFY(h.run(cmd::HomePage));
    QTRY_COMPARE(netscape.trace().size(), 8);
    QCOMPARE(netscape.requestItem("WWW_Activate"), QByteArray("4294967295,0"));
    QCOMPARE(netscape.requestItem("WWW_OpenURL"), home + quorvanName());

    h.prompter.onDialog<CAboutDlg>([](CAboutDlg& dlg) {
        dlg.homePageButton()->click();
        return int(QDialog::Accepted);
    });
    QVERIFY(h.run(cmd::AppAbout));
    QTRY_COMPARE(netscape.requestItem("WWW_OpenURL", 1), home + quorvanName());
    QVERIFY(h.prompter.messages().isEmpty());
}

void BrowserTest::browserNotRunning() {
    QTemporaryDir bin;
    writeFakeBrowser(bin.path(), QStringLiteral("fake-browser"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

    // Load Web Page: the message, 3 s, the browser started from its command line, the second
    // message, 3 s, then one attempt, which the browser that came up meanwhile answers.
    {
        Fixture f([](MemorySettings& s) {
            writeSetting(s, settings::kChooseWebBrowser, 1);
            writeSetting(s, settings::kExplorerPath, std::string("fake-browser --new-window 'two words'"));
        });
        ScriptedBrowser explorer(QStringLiteral("IExplore"));
        QTimer comesUp;
        QObject::connect(&comesUp, &QTimer::timeout, [&] {
            if (QFile::exists(bin.filePath("fake-browser.args"))) {
                explorer.start();
                comesUp.stop();
            }
        });
        comesUp.start(50);
        f.select(0, "Bank");
        StatusWatch watch(f.h.frame());
        QVERIFY(f.h.run(cmd::LoadWebPage));
        QCOMPARE(watch.texts, (QStringList{kNotRunning, "Launching browser..."}));
        QVERIFY(watch.frameDisabled);
        QVERIFY(f.h.frame()->isEnabled());
        QVERIFY(!f.h.frame()->findChild<QDialog*>(QStringLiteral("BrowserStatusWindow")));
        QFile args(bin.filePath("fake-browser.args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll(), QByteArray("--new-window\ntwo words\n"));
        // After the check that it answers now, Activate comes first whatever the browser on this path.
        QTRY_COMPARE(explorer.trace(),
                     (QStringList{"Connect WWW_OpenURL", "Disconnect WWW_OpenURL", "Connect WWW_Activate", "Request WWW_Activate", "Disconnect WWW_Activate",
                                  "Connect WWW_OpenURL", "Request WWW_OpenURL", "Disconnect WWW_OpenURL"}));
        // The failed first connection was expected: the retry worked, so there is nothing to report.
        QCOMPARE(f.h.prompter.messages(), QStringList());
    }

    // A browser that starts but never answers: one message in words after the waits, no more calls.
    {
        Fixture f([](MemorySettings& s) {
            writeSetting(s, settings::kChooseWebBrowser, 1);
            writeSetting(s, settings::kExplorerPath, std::string("fake-browser"));
        });
        f.select(0, "Bank");
        QVERIFY(f.h.run(cmd::LoadWebPage));
        QCOMPARE(f.h.prompter.messages(),
                 QStringList{"The web browser did not answer, even after it was started (NO_CONV_ESTABLISHED). Check "
                             "its command line under Preferences, Paths Settings."});
        QCOMPARE(f.h.prompter.captions(), QStringList{"Error"});
        QVERIFY(f.h.frame()->isEnabled());
    }

    // Get Web Page with a browser that cannot be started: its message, the other second message,
    // and no card.
    {
        Fixture f;
        f.selectCategory(QStringLiteral("WWW Sites"));
        StatusWatch watch(f.h.frame());
        QVERIFY(f.h.run(cmd::GetWebPage));
        QCOMPARE(watch.texts,
                 (QStringList{kNotRunning, "Launching browser..., try again after browser has started..."}));
        QCOMPARE(f.h.prompter.messages(),
                 QStringList{"Could not start Microsoft Explorer,application not found,please install."});
        QCOMPARE(f.h.prompter.captions(), QStringList{"Error"});
        QCOMPARE(f.h.doc()->GetCategoryList(0)->GetCardCount(), 2);
    }
    qputenv("PATH", path);
}

void BrowserTest::ownServerAnswersTheBrowser() {
    ScriptedBrowser explorer(QStringLiteral("IExplore"));
    QVERIFY(explorer.start());
    Harness h;
    explorer.replyDelayMs = 400;
    QMap<QString, QDBusMessage> answers;
    explorer.whileAnswering = [&](const ScriptedBrowser::Call& call) {
        if (call.topic != QLatin1String("WWW_OpenURL")) {
            return;
        }
        // The progress application named in the request is Quorvane's own server.
        const QString own = QString::fromLatin1(call.item.mid(call.item.lastIndexOf(',') + 1));
        const QString busName = ScriptedBrowser::busNameFor(own);
        auto send = [&](const char* method, const QList<QVariant>& args) {
            QDBusMessage m = QDBusMessage::createMethodCall(busName, "/org/orvel/quorvane/dde",
                                                            "org.orvel.quorvane.dde.Server", method);
            m.setArguments(args);
            return explorer.bus().call(m, QDBus::BlockWithGui, 5000);
        };
        auto conversation = [&](const QString& service, const char* topic) {
            const QDBusMessage r = send("Connect", {service, QString::fromLatin1(topic)});
            return r.arguments().value(0).toULongLong();
        };
        answers["refused"] = send("Connect", {QStringLiteral("Quorvan999999"), QStringLiteral("WWW_Alert")});
        for (const char* topic :
             {"WWW_BeginProgress", "WWW_MakingProgress", "WWW_QueryViewer", "WWW_Alert", "WWW_Version"}) {
            const qulonglong id = conversation(own.toUpper(), topic);  // any case of the name
            answers[topic] = send("Request", {id, QByteArray("0,\"x\",0")});
            send("Disconnect", {id});
        }
        const qulonglong id = conversation(own, "WWW_EndProgress");
        answers["poke"] = send("Poke", {id, QByteArray("1"), QByteArray()});
        const qulonglong other = conversation(own, "WWW_Exit");
        answers["poke other"] = send("Poke", {other, QByteArray(), QByteArray()});
    };
    QVERIFY(h.run(cmd::HomePage));
    QTRY_COMPARE(explorer.trace().size(), 5);

    QCOMPARE(answers["refused"].arguments().value(0).toULongLong(), 0ull);
    const QByteArray begin = answers["WWW_BeginProgress"].arguments().value(0).toByteArray();
    QCOMPARE(begin.size(), 4);  // raw: the time as a transaction id
    QVERIFY(begin != rawDw(0));
    QCOMPARE(answers["WWW_MakingProgress"].arguments().value(0).toByteArray(), QByteArray("\0\0", 2));
    QCOMPARE(answers["WWW_Alert"].arguments().value(0).toByteArray(), rawDw(0));
    const QByteArray viewer = answers["WWW_QueryViewer"].arguments().value(0).toByteArray();
    QVERIFY2(viewer.startsWith('"') && viewer.contains("nstest") && viewer.endsWith(QByteArray("\"\0", 2)), viewer);
    QCOMPARE(answers["WWW_Version"].errorName(), QStringLiteral("org.orvel.quorvane.dde.Error.NOTPROCESSED"));
    QCOMPARE(answers["poke"].arguments().value(0).toUInt(), 32768u);
    QCOMPARE(answers["poke other"].arguments().value(0).toUInt(), 0u);
    QVERIFY(h.prompter.messages().isEmpty());
}

void BrowserTest::noCommandRunsInsideAWait() {
    ScriptedBrowser explorer(QStringLiteral("IExplore"));
    QVERIFY(explorer.start());
    Fixture f([](MemorySettings& s) {
        writeSetting(s, settings::kChooseWebBrowser, 1);
        writeSetting(s, settings::kAutomaticSaveCheck, 1);
        writeSetting(s, settings::kAutomaticSave, std::string("1"));
    });
    f.select(0, "Bank");
    f.h.doc()->SetModifiedFlag();
    explorer.replyDelayMs = 600;
    bool blocked = false;
    bool ran = true;
    bool toolbarBefore = false;
    QString selected;
    explorer.whileAnswering = [&](const ScriptedBrowser::Call& call) {
        if (call.topic != QLatin1String("WWW_OpenURL")) {
            return;
        }
        blocked = CommandBlock::active();
        toolbarBefore = f.h.frame()->mainToolBar()->isHidden();
        f.h.frame()->commandAction(cmd::ViewToolbar)->trigger();  // a menu click
        ran = f.h.frame()->commands().execute(cmd::NewCard);      // a key or button
        f.h.frame()->OnAutosaveTick();                            // the automatic save is due
        QTest::keyClick(f.h.tree(), Qt::Key_Down);                // typing into the window
        selected = f.h.tree()->GetSelectedCard() ? QString::fromStdString(f.h.tree()->GetSelectedCard()->firstField)
                                                 : QString();
    };
    QVERIFY(f.h.run(cmd::LoadWebPage));
    QTRY_COMPARE(explorer.trace().size(), 5);
    QVERIFY(blocked);
    QVERIFY(!ran);
    QCOMPARE(f.h.frame()->mainToolBar()->isHidden(), toolbarBefore);
    QCOMPARE(selected, QStringLiteral("Bank"));
    QVERIFY(f.h.doc()->IsModified());  // not saved inside the wait
    QVERIFY(!CommandBlock::active());
    QVERIFY(f.h.run(cmd::ViewToolbar));  // and afterwards commands run again
    QCOMPARE(f.h.frame()->mainToolBar()->isHidden(), !toolbarBefore);
}

void BrowserTest::errorsFromTheBrowserAreShown() {
    // A browser answering with an error: Quorvane names it in an "Error" box and goes on.
    ScriptedBrowser netscape(QStringLiteral("Netscape"));
    QVERIFY(netscape.start());
    Harness h({}, [](MemorySettings& s) { writeSetting(s, settings::kChooseWebBrowser, 0); });
    const struct {
        const char* wire;
        const char* shown;
    } cases[] = {{"BUSY", "BUSY"}, {"NOTPROCESSED", "DMLERR_NOTPROCESSED"}, {"MADE_UP", "DMLERR_NOTPROCESSED"}};
    for (const auto& c : cases) {
        netscape.calls.clear();
        netscape.errorFor[QStringLiteral("WWW_Activate")] = QString::fromLatin1(c.wire);
        QVERIFY(h.run(cmd::HomePage));
        QTRY_COMPARE(netscape.trace().size(), 8);
        QCOMPARE(h.prompter.messages(), QStringList{QString::fromLatin1(c.shown)});
        QCOMPARE(h.prompter.captions(), QStringList{"Error"});
        h.prompter.reset();
    }
}

void BrowserTest::ddeLayerCalls() {
    using namespace dde;
    Harness h;
    const DWORD in = CDDEObject::instance();
    QVERIFY(in != 0);
    // String handles: one per name whatever its case, kept until the last free.
    const HSZ a = DdeCreateStringHandle(in, "Quorvan77");
    const HSZ b = DdeCreateStringHandle(in, "QUORVAN77");
    QCOMPARE(a, b);
    QCOMPARE(DdeQueryString(in, b), std::string("Quorvan77"));
    QVERIFY(DdeFreeStringHandle(in, b));
    QCOMPARE(DdeQueryString(in, a), std::string("Quorvan77"));

    // A failed connect leaves its error pending until it is read, once.
    const HSZ topic = DdeCreateStringHandle(in, "WWW_EndProgress");
    QCOMPARE(DdeConnect(in, a, topic), HCONV{0});
    QCOMPARE(DdeGetLastError(in), DWORD{0x400A});
    QCOMPARE(DdeGetLastError(in), DWORD{0});

    // The program's own server under a registered name: connect, poke, request, disconnect.
    CDDEObject own("Netscape");
    const HSZ ownName = DdeCreateStringHandle(in, own.GetServiceName());
    const HCONV conversation = DdeConnect(in, ownName, topic);
    QVERIFY(conversation != 0);
    QCOMPARE(own.conversations().size(), std::size_t{1});  // the server side's conversation
    QCOMPARE(DdeClientTransaction("1", conversation, a, XTYP_POKE), std::optional<std::string>(""));
    QCOMPARE(DdeClientTransaction("", conversation, a, XTYP_REQUEST), std::optional<std::string>());
    QCOMPARE(DdeGetLastError(in), DWORD{0x4009});  // no data for this topic
    QVERIFY(DdeDisconnect(conversation));
    QTRY_VERIFY(own.conversations().empty());
    QVERIFY(!DdeDisconnect(conversation));  // gone
    for (HSZ handle : {a, topic, ownName}) {
        DdeFreeStringHandle(in, handle);
    }

    // Objects alive together share the browser name of the first: the second one, made for
    // "IExplore", still reaches "Netscape". Their own names count on.
    ScriptedBrowser netscape(QStringLiteral("Netscape"));
    QVERIFY(netscape.start());
    CDDEObject second("IExplore");
    QCOMPARE(second.GetServiceName(), own.GetServiceName().substr(0, 7) +
                                          std::to_string(std::stoul(own.GetServiceName().substr(7)) + 1));
    QVERIFY(second.CanConnect(WWW_OpenURL));
    QTRY_COMPARE(netscape.trace().size(), 2);
    QCOMPARE(netscape.calls.first().service, QStringLiteral("Netscape"));
}

QTEST_MAIN(BrowserTest)
#include "BrowserTest.moc"
