// Starts the program: the application, its identity and the one window, until the window is closed.
#include "no_display.h"
#include "ui/fraktalform.h"

#include <QApplication>

int main(int, char* argv[])
{
    // The program takes no command line: the toolkit sees only the program's own name.
    static char fallbackName[] = "kvirlamo";
    static int toolkitArgc = 1;
    static char* toolkitArgv[] = {argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
    HoldToolkitMessages(toolkitArgv[0]);
    QApplication application(toolkitArgc, toolkitArgv);
    ReleaseToolkitMessages();
    // The name only, no display name: Qt would append a display name to the window's caption.
    QApplication::setApplicationName(QStringLiteral("Kvirlamo"));
    QApplication::setApplicationVersion(QStringLiteral(KVIRLAMO_VERSION));

    TTabbedForm TabbedForm;
    TabbedForm.show();
    return application.exec();
}
