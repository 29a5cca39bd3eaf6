#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Pings an X window as a window manager does, to learn whether it is alive:
// a _NET_WM_PING client message every interval, from a thread and an X
// connection of its own, so that the pings go on while the window's
// thread is busy. The window answers by sending the message back to the
// root window; each ping's time to its answer is kept.
class WmPinger {
public:
    using Clock = std::chrono::steady_clock;

    struct Ping {
        Clock::time_point sent;
        Clock::duration answeredAfter;  // the time waited so far when never answered
        bool answered = false;
    };

    WmPinger() = default;
    ~WmPinger();
    WmPinger(const WmPinger&) = delete;
    WmPinger& operator=(const WmPinger&) = delete;

    // Starts pinging `window` on the display that DISPLAY names. False,
    // with `error` set, when the display cannot be opened.
    bool start(unsigned long window, std::chrono::milliseconds interval, std::string* error);
    // Waits for the ping in flight, at most `patience`, then ends.
    void stop(std::chrono::milliseconds patience = std::chrono::milliseconds(2000));

    std::vector<Ping> pings() const;

    // Has the pinging thread send the window the frame's close request
    // (WM_DELETE_WINDOW) once, as a click on the close box does.
    void requestClose() { closeWanted_ = true; }
    bool closeRequested() const { return closeSent_; }

private:
    void run(void* display, unsigned long window, std::chrono::milliseconds interval);

    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> closeWanted_{false};
    std::atomic<bool> closeSent_{false};
    std::chrono::milliseconds patience_{2000};
    mutable std::mutex mutex_;
    std::vector<Ping> pings_;
};
