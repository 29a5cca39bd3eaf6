#include "tests/desktop/harness/wm_pinger.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

namespace {

struct Atoms {
    Atom protocols, ping, deleteWindow;
};

void sendProtocol(Display* display, Window window, const Atoms& atoms, Atom protocol, long serial)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atoms.protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(protocol);
    // The timestamp field: Qt hands it back as it came, so it tells the
    // answers apart.
    event.xclient.data.l[1] = serial;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// The answer to ping `serial` among what has come in, if it has.
bool answerCame(Display* display, const Atoms& atoms, long serial)
{
    bool came = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == atoms.protocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == atoms.ping && event.xclient.data.l[1] == serial)
            came = true;
    }
    return came;
}

void waitForInput(Display* display, std::chrono::milliseconds most)
{
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(most.count()));
}

}  // namespace

WmPinger::~WmPinger() { stop(); }

bool WmPinger::start(unsigned long window, std::chrono::milliseconds interval, std::string* error)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *error = "cannot open the X display for the pings";
        return false;
    }
    stopping_ = false;
    thread_ = std::thread([this, display, window, interval] { run(display, window, interval); });
    return true;
}

void WmPinger::stop(std::chrono::milliseconds patience)
{
    if (!thread_.joinable())
        return;
    patience_ = patience;
    stopping_ = true;
    thread_.join();
}

std::vector<WmPinger::Ping> WmPinger::pings() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return pings_;
}

// One ping in flight at a time, as a window manager has: the next goes out
// once the last is answered and the interval has passed since it went.
void WmPinger::run(void* opened, unsigned long target, std::chrono::milliseconds interval)
{
    auto* display = static_cast<Display*>(opened);
    const Atoms atoms{XInternAtom(display, "WM_PROTOCOLS", False), XInternAtom(display, "_NET_WM_PING", False),
                      XInternAtom(display, "WM_DELETE_WINDOW", False)};
    // The answers go to the root window, to those that watch its structure.
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
    long serial = 0;
    while (!stopping_) {
        Ping ping{Clock::now(), {}, false};
        if (closeWanted_.exchange(false)) {
            sendProtocol(display, target, atoms, atoms.deleteWindow, CurrentTime);
            closeSent_ = true;
        }
        sendProtocol(display, target, atoms, atoms.ping, ++serial);
        for (;;) {
            ping.answeredAfter = Clock::now() - ping.sent;
            if (answerCame(display, atoms, serial)) {
                ping.answered = true;
                break;
            }
            if (stopping_ && ping.answeredAfter >= patience_)
                break;
            waitForInput(display, std::chrono::milliseconds(5));
        }
        ping.answeredAfter = Clock::now() - ping.sent;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            pings_.push_back(ping);
        }
        const auto next = ping.sent + interval;
        while (!stopping_ && Clock::now() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XCloseDisplay(display);
}
