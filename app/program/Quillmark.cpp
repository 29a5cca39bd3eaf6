#include "app/program/run_quillmark.h"

// argv goes on as the system gave it: Qt reads only what runQuillmark hands it.
int main(int argc, char** argv)
{
    return runQuillmark(argc, argv);
}
