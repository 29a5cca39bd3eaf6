#include "app/quillmark_application.h"

#include "app/message_boxes.h"

#include <exception>

QuillmarkApplication::QuillmarkApplication(int& argc, char** argv) : QApplication(argc, argv) {}

const char* QuillmarkApplication::unknownErrorMessage()
{
    return "Exception inconnue";
}

bool QuillmarkApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showErrorBox(error.what());
    } catch (...) {
        showErrorBox(unknownErrorMessage());
    }
    return false;
}
