#pragma once
// One copy per user: the first copy listens on a local socket; a later copy asks it to show
// its window and ends.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>

namespace tarvex {

class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // The message a later copy sends.
    static constexpr char kShowMessage[] = "show\n";

    // "Tarvex-<uid>" in the user's runtime folder: one server per user. Empty when the user
    // has no private runtime folder: the program then does not start.
    static QString DefaultServerName();

    explicit SingleInstance(QString serverName = DefaultServerName(), QObject* parent = nullptr);

    // True when this process is the running copy (or when no server can be had at all, so
    // the program still runs). False when another copy runs and has been asked to show itself.
    bool Claim();

    // Called on the running copy for each show request of a later copy.
    void SetShowHandler(std::function<void()> handler) { onShow_ = std::move(handler); }

    bool Listening() const { return server_.isListening(); }

  private:
    bool AskRunningCopy();
    void Listen();
    void OnNewConnection();

    QString LockFilePath() const;

    QString serverName_;
    QLocalServer server_;
    std::function<void()> onShow_;
};

}  // namespace tarvex
