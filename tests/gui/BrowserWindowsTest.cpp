// quorvane-browser's windows as the browser's DevTools messages make them, with the browser played
// by the test: what it sends is recorded, what it answers is handed in.

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "bridge/BrowserWindows.h"
#include "bridge/HttpAuthAnswerer.h"

class BrowserWindowsTest : public QObject {
    Q_OBJECT

private:
    QList<QJsonObject> m_sent;

    BrowserWindows::Sender recorder() {
        return [this](const QByteArray& message) {
            m_sent.append(QJsonDocument::fromJson(message).object());
            return true;
        };
    }
    // (JSON in plain string literals: moc does not read raw ones.)
    static void answer(BrowserWindows& windows, const char* json) { windows.receive(QByteArray(json)); }
    // Answers the last command sent with `result`, after checking its method.
    void answerLast(BrowserWindows& windows, const char* method, const QJsonObject& result = {}) {
        QCOMPARE(m_sent.last().value("method").toString(), QString::fromLatin1(method));
        windows.receive(QJsonDocument(QJsonObject{{"id", m_sent.last().value("id")}, {"result", result}}).toJson());
    }

private slots:
    void init() { m_sent.clear(); }

    // The browser brings a window forward and answers only after the person closed it: that window
    // is gone, and the next address opens in a new window instead of being sent to it.
    void aWindowClosedWhileBroughtForwardIsNotTheLastActive() {
        BrowserWindows windows(recorder());
        bool ready = false;
        windows.start([&ready](bool ok) { ready = ok; });
        answer(windows, "{\"id\":1,\"result\":{}}");
        answer(windows, "{\"id\":2,\"result\":{\"targetInfos\":"
                        "[{\"targetId\":\"A\",\"type\":\"page\",\"url\":\"https://a.example/\"}]}}");
        QVERIFY(ready);
        QCOMPARE(windows.windows(), QList<quint32>{1});

        quint32 activated = 99;
        windows.activate(BrowserWindows::kLastActive, [&activated](quint32 id) { activated = id; });
        QCOMPARE(m_sent.last().value("method").toString(), QStringLiteral("Target.activateTarget"));
        const int call = m_sent.last().value("id").toInt();
        answer(windows, "{\"method\":\"Target.targetDestroyed\",\"params\":{\"targetId\":\"A\"}}");
        windows.receive(QJsonDocument(QJsonObject{{"id", call}, {"result", QJsonObject()}}).toJson());
        QCOMPARE(activated, 0u);
        QCOMPARE(windows.lastActive(), 0u);

        windows.openUrl(QStringLiteral("https://b.example/"), BrowserWindows::kLastActive, [](quint32) {});
        QCOMPARE(m_sent.last().value("method").toString(), QStringLiteral("Target.createTarget"));
    }

    // How an address's user part is taken off: everything else stays as sent, byte for byte.
    void splitsTheUserPart_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("bare");  // empty: no user part, the address is opened as it is
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("encoded") << QStringLiteral("https://ann%40home:p%3Aw%2F1%20%C3%A9@bank.example/login")
                                 << QStringLiteral("https://bank.example/login") << QStringLiteral("ann@home")
                                 << QString::fromUtf8("p:w/1 \xC3\xA9");
        QTest::newRow("@ and : left raw in the password")
            << QStringLiteral("http://u:p@ss:w@h:8080/x@y?q=a@b#c@d") << QStringLiteral("http://h:8080/x@y?q=a@b#c@d")
            << QStringLiteral("u") << QStringLiteral("p@ss:w");
        QTest::newRow("user ID only, query at once")
            << QStringLiteral("HTTPS://ann@Bank.example?next=/@me") << QStringLiteral("HTTPS://Bank.example?next=/@me")
            << QStringLiteral("ann") << QString();
        QTest::newRow("password only") << QStringLiteral("http://:pw@h/") << QStringLiteral("http://h/") << QString()
                                       << QStringLiteral("pw");
        QTest::newRow("a backslash ends the host")
            << QStringLiteral("http://h\\x@y") << QString() << QString() << QString();
        QTest::newRow("empty user part") << QStringLiteral("https://@h/") << QString() << QString() << QString();
        QTest::newRow("empty user ID and password")
            << QStringLiteral("https://:@h/") << QString() << QString() << QString();
        QTest::newRow("another scheme") << QStringLiteral("ftp://u:p@h/") << QString() << QString() << QString();
        QTest::newRow("no authority") << QStringLiteral("mailto:u@h") << QString() << QString() << QString();
    }
    void splitsTheUserPart() {
        QFETCH(QString, address);
        QFETCH(QString, bare);
        const HttpAuthAnswerer::Address split = HttpAuthAnswerer::split(address);
        QCOMPARE(split.hasUserPart, !bare.isEmpty());
        QCOMPARE(split.bare, bare.isEmpty() ? address : bare);
        QTEST(split.user, "user");
        QTEST(split.password, "password");
    }

    // An address with a user part: the page is followed before it is navigated, and of the
    // challenges only the address's own server gets the credentials, once; after the load none.
    void httpAuthGoesOnlyToTheAddressServerOnce() {
        BrowserWindows windows(recorder());
        quint32 opened = 99;
        windows.openUrl(QStringLiteral("https://ann%40home:p%3Aw%2F1@Bank.example/login?a#b"), 0,
                        [&opened](quint32 id) { opened = id; });
        QCOMPARE(m_sent.last().value("params").toObject().value("url").toString(), QStringLiteral("about:blank"));
        answerLast(windows, "Target.createTarget", {{"targetId", "T"}});
        answerLast(windows, "Target.attachToTarget", {{"sessionId", "S"}});
        QCOMPARE(m_sent.last().value("params").toObject().value("handleAuthRequests").toBool(), true);
        answerLast(windows, "Fetch.enable");
        answerLast(windows, "Page.enable");
        QCOMPARE(m_sent.last().value("params").toObject().value("url").toString(),
                 QStringLiteral("https://Bank.example/login?a#b"));
        answerLast(windows, "Page.navigate", {{"frameId", "F"}});
        QCOMPARE(opened, 1u);
        QCOMPARE(windows.answeredHttpAuth(1), false);

        struct Challenge {
            const char* source;
            const char* origin;
            const char* request;
            const char* response;
        };
        const Challenge challenges[] = {
            {"Proxy", "https://bank.example", "1", "Default"},
            {"Server", "https://bank.example:8443", "2", "Default"},
            {"Server", "http://bank.example", "3", "Default"},
            {"Server", "https://bank.example.evil", "4", "Default"},
            {"Server", "https://bank.example:443", "5", "ProvideCredentials"},
            {"Server", "https://bank.example", "5", "CancelAuth"},  // the same request asks again
        };
        for (const Challenge& c : challenges) {
            m_sent.clear();
            const QJsonObject challenge{
                {"source", c.source}, {"origin", c.origin}, {"scheme", "basic"}, {"realm", "r"}};
            windows.receive(QJsonDocument(QJsonObject{{"sessionId", "S"},
                                                      {"method", "Fetch.authRequired"},
                                                      {"params", QJsonObject{{"requestId", c.request},
                                                                             {"request", QJsonObject{{"url", "u"}}},
                                                                             {"authChallenge", challenge}}}})
                                .toJson());
            QCOMPARE(m_sent.size(), 1);
            const QJsonObject params = m_sent.last().value("params").toObject();
            QCOMPARE(m_sent.last().value("method").toString(), QStringLiteral("Fetch.continueWithAuth"));
            const QJsonObject response = params.value("authChallengeResponse").toObject();
            QCOMPARE(response.value("response").toString(), QString::fromLatin1(c.response));
            const bool given = response.contains("username");
            QCOMPARE(given, qstrcmp(c.response, "ProvideCredentials") == 0);
            if (given) {
                QCOMPARE(response.value("username").toString(), QStringLiteral("ann@home"));
                QCOMPARE(response.value("password").toString(), QStringLiteral("p:w/1"));
                QCOMPARE(windows.answeredHttpAuth(1), true);
            }
        }
        QCOMPARE(windows.answeredHttpAuth(1), false);  // refused

        // The load ends the following; a later challenge is none of the bridge's business.
        m_sent.clear();
        answer(windows, "{\"sessionId\":\"S\",\"method\":\"Page.loadEventFired\",\"params\":{}}");
        QCOMPARE(m_sent.size(), 2);
        QCOMPARE(m_sent.at(0).value("method").toString(), QStringLiteral("Fetch.disable"));
        QCOMPARE(m_sent.at(1).value("method").toString(), QStringLiteral("Target.detachFromTarget"));
        m_sent.clear();
        answer(windows,
               "{\"sessionId\":\"S\",\"method\":\"Fetch.authRequired\",\"params\":{\"requestId\":"
               "\"9\",\"authChallenge\":{\"source\":\"Server\",\"origin\":\"https://bank.example\"}}}");
        QCOMPARE(m_sent.size(), 0);
    }
};

QTEST_GUILESS_MAIN(BrowserWindowsTest)
#include "BrowserWindowsTest.moc"
