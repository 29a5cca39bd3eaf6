#pragma once

#include <QPoint>
#include <QProcess>
#include <QString>

class QProcessEnvironment;

// The seat's pointer in a headless wlroots session: our wl_virtual_pointer
// client, one pointer for its whole life, so that a drag keeps the pointer
// it began with from press to release.
//
// Each step waits for the compositor to have taken it, and keeps this
// process's event loop going meanwhile: the window under test answers the
// drag from here.
class VirtualPointer {
public:
    VirtualPointer() = default;
    ~VirtualPointer();

    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    bool start(const QString& program, const QProcessEnvironment& env, QString* error);
    void stop();

    bool moveTo(QPoint p);
    bool press();
    bool release();
    bool click(QPoint p);
    // Press at `from`, moves in small steps with a pause after each, as a
    // hand would, a rest over `to`, then the release there.
    bool drag(QPoint from, QPoint to, int steps = 24);

    QPoint position() const { return position_; }
    // What went wrong last, for a failure message.
    const QString& error() const { return error_; }

private:
    bool send(const QByteArray& command);

    QProcess process_;
    QPoint position_{-1, -1};
    QString error_;
};
