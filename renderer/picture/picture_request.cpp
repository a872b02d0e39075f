// What a command asks of one picture, and the command line's words that draw it.
#include "picture_request.h"

#include "renderer/output/messages.h"

std::string PictureCommand(const Picture& picture)
{
    std::string command(ViewName(picture.view));
    for (const auto& [name, text] : FieldTexts(picture.fields)) {
        command += ' ';
        command += ShellWord(name + "=" + text);
    }
    command += " --size ";
    command += std::to_string(picture.size.width);
    command += 'x';
    command += std::to_string(picture.size.height);
    return command;
}

DrawParameters PictureParameters(const Picture& picture)
{
    DrawParameters params;
    ReadViewFields(picture.fields, params);
    ApplyPresets(picture.view, params);
    return params;
}
