// Turns the toolkit's abort when it cannot open a display into one line on standard error and exit 1.
#include "no_display.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Qt reports a display it cannot open with a few warnings and then a fatal message that advises
// reinstalling the application, and aborts. All of it happens on the main thread while the
// application is created, before any other thread of ours exists.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

QtMessageHandler toolkitHandler = nullptr;
std::vector<HeldMessage> heldMessages;
const char* programName = "kvirlamo";

void ReportNoDisplay()
{
    std::string where;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
            where = std::string(" (could not open ") + variable + "=" + value + ")";
    std::fprintf(stderr,
                 "kvirlamo: no display to open the window on%s; start it under Xvfb with: "
                 "xvfb-run -s '-screen 0 1280x1024x24' %s\n",
                 where.c_str(), programName);
    std::_Exit(1);
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin")))
        ReportNoDisplay();
    if (type == QtFatalMsg) {
        ReleaseToolkitMessages();
        toolkitHandler(type, context, message);
        return;
    }
    heldMessages.push_back({type, context.category != nullptr ? context.category : "", message});
}

} // namespace

void HoldToolkitMessages(const char* program)
{
    if (program != nullptr)
        programName = program;
    toolkitHandler = qInstallMessageHandler(HoldMessage);
}

void ReleaseToolkitMessages()
{
    qInstallMessageHandler(toolkitHandler);
    for (const HeldMessage& message : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        toolkitHandler(message.type, context, message.text);
    }
    heldMessages.clear();
}
