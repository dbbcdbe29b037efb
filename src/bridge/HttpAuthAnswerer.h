#pragma once
// Opens an address that carries a user ID and password (https://user:pass@host/...) without them,
// and answers the site's HTTP authentication challenge with them instead. A page opened with
// credentials in its address keeps them in its base URL, and then every relative fetch() of its
// scripts fails; a page opened at the bare address and logged in by the challenge's answer does not.
//
// The answer goes through the DevTools Fetch domain of a session on the window's page, only for
// the one navigation: the credentials go to a challenge of the server (never a proxy) of exactly the
// address's origin, at most once per request and address, and the session ends with them when the
// page has loaded or after 30 seconds.

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class BrowserWindows;

class HttpAuthAnswerer : public QObject {
    Q_OBJECT
public:
    /// An address split into the address without its user part and the user part's two halves
    /// (percent-decoded, UTF-8).
    struct Address {
        QString bare;
        QString user;
        QString password;
        bool hasUserPart = false;  // a user ID or a password (or both) was there
    };
    /// Splits `address`. Only http and https addresses are split (the others are the browser's
    /// external programs' to take, with their user part); a bare address comes back as it is.
    static Address split(const QString& address);

    /// How long a navigation's challenges are answered at most.
    static constexpr int kAnswerWindowMs = 30000;

    /// `windows` must outlive the answerer.
    explicit HttpAuthAnswerer(BrowserWindows& windows, QObject* parent = nullptr);

    /// Navigates the page of window `id`, attached as `session` (which the answerer takes over and
    /// detaches when done), to `address.bare`, answering its HTTP authentication with the user part.
    /// `navigated` gets whether the browser took the navigation.
    void open(quint32 id, const QString& session, const Address& address, std::function<void(bool ok)> navigated);
    /// Stops answering for window `id` (a new address is opened there, or it closed) and forgets
    /// whether its last address was answered.
    void forget(quint32 id);
    /// Whether credentials were given to a challenge for the last address opened in window `id`, and
    /// the site did not refuse them by asking again.
    bool answered(quint32 id) const { return m_answered.value(id); }

signals:
    /// Window `id`'s navigation is no longer followed: its page loaded, the time ran out, or it was
    /// forgotten. The credentials are gone.
    void finished(quint32 id);

private:
    struct Job;
    void handle(const std::shared_ptr<Job>& job, const QString& method, const QJsonObject& params);
    void answerChallenge(const std::shared_ptr<Job>& job, const QJsonObject& params);
    void finish(const std::shared_ptr<Job>& job);

    BrowserWindows& m_windows;
    QHash<quint32, std::shared_ptr<Job>> m_jobs;
    QHash<quint32, bool> m_answered;
};
