// Entry point of every edition. The application title is compiled in by the build
// (daxo_add_edition); everything else the program decides from that title at run time.
#include <QApplication>
#include <QLabel>

#ifndef DAXO_APPLICATION_TITLE
#error "DAXO_APPLICATION_TITLE must be defined by the build"
#endif

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral(DAXO_APPLICATION_TITLE));
    QLabel window(QStringLiteral(DAXO_APPLICATION_TITLE));
    window.setWindowTitle(QStringLiteral("Halvern - " DAXO_APPLICATION_TITLE));
    window.show();
    return app.exec();
}
