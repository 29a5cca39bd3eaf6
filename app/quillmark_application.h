#pragma once

#include <QApplication>

// Handlers let their errors travel; they end here, in an error box, and the
// program goes on.
class QuillmarkApplication : public QApplication {
    Q_OBJECT

public:
    QuillmarkApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    static const char* unknownErrorMessage();
};
