#pragma once

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <optional>
#include <string>

// A private headless sway, the Wayland session that the end-to-end drops
// run in: one output, no input device of its own (a virtual pointer gives
// the seat one), no bar, every window floating where the test puts it.
//
// start() comes before the QApplication, which connects to the session as
// it starts; the rest needs the application.
class SwaySession {
public:
    SwaySession() = default;
    ~SwaySession();

    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Starts sway with its runtime folder and config in `folder` (made
    // here) and waits for its sockets; false with the reason.
    bool start(const std::string& folder, QSize output, std::string* error);

    QSize outputSize() const { return output_; }
    // Absolute, so that clients with runtime folders of their own find it.
    QString waylandDisplay() const { return QString::fromStdString(waylandSocket_); }
    QString runtimeDir() const { return QString::fromStdString(runtimeDir_); }

    // swaymsg with the arguments given; its output, empty on failure.
    QByteArray message(const QStringList& args) const;

    // The window of the client with `appId` (and `title`, when one is
    // given), as the compositor shows it on the output; none when it has no
    // such window.
    std::optional<QRect> windowRect(const QString& appId, const QString& title = {}) const;
    // Waits for the window to show and puts it at `place`, then waits until
    // the compositor shows it there.
    bool placeWindow(const QString& appId, QRect place, int timeoutMs = 20000) const;

    // A PNG of `region`, or of the whole output; empty on failure.
    QByteArray screenshot(QRect region = {}) const;
    // The colour shown at `p`; invalid on failure.
    QColor colourAt(QPoint p) const;
    std::string log() const;

private:
    bool writeConfig() const;
    bool spawn();
    bool waitForSockets();
    std::string configPath() const { return folder_ + "/config"; }
    std::string logPath() const { return folder_ + "/sway.log"; }
    QString ipcSocket() const;

    std::string folder_;
    std::string runtimeDir_;
    std::string waylandSocket_;
    QSize output_;
    pid_t pid_ = -1;
};
