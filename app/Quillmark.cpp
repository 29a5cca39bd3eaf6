/*
 * Builds the application, then the form, and runs the event loop; an exception that escapes
 * becomes a line on stderr and exit status 1.
 */
#include "app/main.h"
#include "app/message_boxes.h"
#include "app/quillmark_application.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    try {
        QuillmarkApplication application(argc, argv);
        TForm1 form;
        Form1 = &form;
        form.show();
        const int status = application.exec();
        // Form1 points at a local, so it is cleared before the form is destroyed.
        Form1 = nullptr;
        return status;
    } catch (const std::exception& error) {
        // No event loop yet to show an error box in.
        std::cerr << withFullStop(error.what()) << '\n';
    } catch (...) {
        std::cerr << QuillmarkApplication::unknownErrorMessage() << ".\n";
    }
    return 1;
}
