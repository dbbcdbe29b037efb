// quorvane-browser's end of the browser's pipe: messages cut from the bytes however the reads fall,
// a browser that writes without end cut off at the limit, and the trace showing no secret.

#include <unistd.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>
#include <csignal>

#include "bridge/ChromiumProcess.h"
#include "bridge/DevToolsFraming.h"
#include "bridge/TraceRedaction.h"

class DevToolsPipeTest : public QObject {
    Q_OBJECT

private slots:
    void framing_data() {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<bool>("tooLong");
        QTest::addColumn<QByteArray>("pending");
        using L = QList<QByteArray>;
        const QByteArray nul(1, '\0');
        QTest::newRow("split anywhere") << L{"{\"a\"", ":1}" + nul + "{", "}" + nul + nul + "{\"b"}
                                        << L{"{\"a\":1}", "{}", ""} << false << QByteArray("{\"b");
        QTest::newRow("exactly the limit")
            << L{QByteArray(16, 'x') + nul} << L{QByteArray(16, 'x')} << false << QByteArray();
        QTest::newRow("complete but too long")
            << L{"ok" + nul + QByteArray(17, 'x') + nul + "later" + nul} << L{"ok"} << true << QByteArray();
        QTest::newRow("no end, read by read")
            << L{"ok" + nul + QByteArray(10, 'x'), QByteArray(7, 'x'), "y" + nul} << L{"ok"} << true << QByteArray();
    }
    void framing() {
        QFETCH(QList<QByteArray>, reads);
        DevToolsFraming framing(16);
        QList<QByteArray> got;
        for (const QByteArray& read : reads)
            got += framing.add(read.constData(), read.size());
        QTEST(got, "messages");
        QTEST(framing.tooLong(), "tooLong");
        QTEST(framing.pending(), "pending");
    }

    // A browser that writes a message without end: the messages before it arrive, then the bridge
    // says why, stops the browser and reports it finished, long before the bytes pile up.
    void aBrowserWritingWithoutEndIsCutOff() {
        QTemporaryFile log;
        QVERIFY(log.open());
        const int savedStderr = ::dup(2);
        ::dup2(log.handle(), 2);
        ChromiumProcess browser;
        browser.setMaxMessageBytes(4096);
        QSignalSpy messages(&browser, &ChromiumProcess::messageReceived);
        QSignalSpy finished(&browser, &ChromiumProcess::finished);
        QString error;
        const QString script = QStringLiteral("printf '{\"id\":1}\\000' >&4; while :; do printf xxxxxxxx; done >&4");
        QVERIFY2(browser.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, QDir::tempPath(), error),
                 qPrintable(error));
        const pid_t pid = browser.pid();
        const bool ended = finished.wait(10000);
        ::dup2(savedStderr, 2);
        ::close(savedStderr);
        QVERIFY(ended);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toByteArray(), QByteArray("{\"id\":1}"));
        QVERIFY(browser.cutOff());
        QCOMPARE(::kill(pid, 0), -1);  // stopped and reaped
        log.seek(0);
        QCOMPARE(log.readAll(), QByteArray("quorvane-browser: the browser sent a message longer than 4096 bytes; "
                                           "the connection to it is closed and the browser stopped.\n"));
    }

    void traceShowsNoSecret_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("traced");
        QTest::newRow("address") << QByteArray(
                                        "{\"id\":3,\"method\":\"Target.createTarget\",\"params\":"
                                        "{\"url\":\"https://alice:s3cr%40t@bank.example/login?next=/\"}}")
                                 << QByteArray(
                                        "{\"id\":3,\"method\":\"Target.createTarget\",\"params\":"
                                        "{\"url\":\"https://***@bank.example/login?next=/\"}}");
        QTest::newRow("an @ in the password, in a list")
            << QByteArray("{\"result\":{\"targetInfos\":[{\"url\":\"ftp://u:p@ss@h/x@y\",\"title\":\"a@b\"}]}}")
            << QByteArray("{\"result\":{\"targetInfos\":[{\"title\":\"a@b\",\"url\":\"ftp://***@h/x@y\"}]}}");
        QTest::newRow("typed text") << QByteArray(
                                           "{\"id\":4,\"method\":\"Input.insertText\",\"params\":"
                                           "{\"text\":\"hunter2\"},\"sessionId\":\"S\"}")
                                    << QByteArray(
                                           "{\"id\":4,\"method\":\"Input.insertText\",\"params\":"
                                           "{\"text\":\"(hidden)\"},\"sessionId\":\"S\"}");
        QTest::newRow("key event") << QByteArray(
                                          "{\"method\":\"Input.dispatchKeyEvent\",\"params\":"
                                          "{\"type\":\"char\",\"text\":\"h\",\"key\":\"h\"}}")
                                   << QByteArray(
                                          "{\"method\":\"Input.dispatchKeyEvent\",\"params\":"
                                          "{\"key\":\"(hidden)\",\"text\":\"(hidden)\",\"type\":\"char\"}}");
        QTest::newRow("a password by name, nested as text")
            << QByteArray(
                   "{\"method\":\"Target.sendMessageToTarget\",\"params\":{\"message\":"
                   "\"{\\\"params\\\":{\\\"Password\\\":\\\"pw\\\",\\\"url\\\":\\\"http://a:b@c/\\\"}}\"}}")
            << QByteArray(
                   "{\"method\":\"Target.sendMessageToTarget\",\"params\":{\"message\":"
                   "\"{\\\"params\\\":{\\\"Password\\\":\\\"(hidden)\\\",\\\"url\\\":\\\"http://***@c/\\\"}}\"}}");
        QTest::newRow("function arguments")
            << QByteArray(
                   "{\"method\":\"Runtime.callFunctionOn\",\"params\":{\"functionDeclaration\":\"f\","
                   "\"arguments\":[{\"value\":\"pw\"}]}}")
            << QByteArray(
                   "{\"method\":\"Runtime.callFunctionOn\",\"params\":{\"arguments\":\"(hidden)\","
                   "\"functionDeclaration\":\"f\"}}");
        QTest::newRow("HTTP authentication answered")
            << QByteArray(
                   "{\"method\":\"Fetch.continueWithAuth\",\"params\":{\"authChallengeResponse\":"
                   "{\"password\":\"pw\",\"response\":\"ProvideCredentials\",\"username\":\"ann\"},"
                   "\"requestId\":\"r\"}}")
            << QByteArray(
                   "{\"method\":\"Fetch.continueWithAuth\",\"params\":{\"authChallengeResponse\":"
                   "{\"password\":\"(hidden)\",\"response\":\"ProvideCredentials\","
                   "\"username\":\"(hidden)\"},\"requestId\":\"r\"}}");
        QTest::newRow("a noted login")
            << QByteArray(
                   "{\"method\":\"Runtime.bindingCalled\",\"params\":{\"name\":\"n\",\"payload\":"
                   "\"{\\\"user\\\":\\\"alice\\\",\\\"password\\\":\\\"pw\\\"}\",\"executionContextId\":2}}")
            << QByteArray(
                   "{\"method\":\"Runtime.bindingCalled\",\"params\":{\"executionContextId\":2,\"name\":\"n\","
                   "\"payload\":\"(hidden)\"}}");
        QTest::newRow("not JSON") << QByteArray("https://a:b@c/") << QByteArray("(14 bytes, not a JSON object)");
    }
    void traceShowsNoSecret() {
        QFETCH(QByteArray, message);
        QTEST(redactedForTrace(message), "traced");
    }
};

QTEST_GUILESS_MAIN(DevToolsPipeTest)
#include "DevToolsPipeTest.moc"
