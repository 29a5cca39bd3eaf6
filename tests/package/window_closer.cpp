// Loaded into the packaged program (LD_PRELOAD) where no display server
// is, to do what a user does on the offscreen platform, which takes no
// input from outside: once the program's window shows, it names the
// window's title on standard output and presses Alt+F, the Close button.

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

// A shortcut reaches only the active window, as it does for a user.
void pressAltF(QWidget* window)
{
    if (!QTest::qWaitForWindowActive(window)) {
        std::printf("the window never became active\n");
        std::fflush(stdout);
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window, Qt::Key_F, Qt::AltModifier);
}

class WindowCloser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow() && !done_) {
            done_ = true;
            std::printf("shown: %s\n", qPrintable(widget->windowTitle()));
            std::fflush(stdout);
            QTimer::singleShot(0, widget, [widget] { pressAltF(widget); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

void installCloser()
{
    QCoreApplication::instance()->installEventFilter(new WindowCloser(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installCloser)
