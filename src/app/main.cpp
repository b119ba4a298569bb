// Entry point of every edition. The application title is compiled in by the build
// (daxo_add_edition); everything else the program decides from that title at run time.
#include "app/ApplicationStartup.h"

#ifndef DAXO_APPLICATION_TITLE
#error "DAXO_APPLICATION_TITLE must be defined by the build"
#endif

int main(int argc, char *argv[])
{
    return RunApplication(argc, argv, QStringLiteral(DAXO_APPLICATION_TITLE));
}
