#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// Handlers let their errors travel; they end here, in an error box, and the
// program goes on.
class QuillmarkApplication : public QApplication {
    Q_OBJECT

public:
    QuillmarkApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs a handler that Qt calls. An error that it raises is carried past
    // Qt's frames instead of through them, and raised again by notify() once
    // they are behind: a Qt built without unwind tables (Debian's armhf Qt)
    // would end the program on an error that travels through its frames.
    // Without this application the error travels as it is.
    static void carryErrors(const std::function<void()>& handler);

    static const char* unknownErrorMessage();

private:
    void raiseCarriedError();

    std::exception_ptr carriedError_;
};
