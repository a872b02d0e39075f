// What a command asks of one picture, and the command line's words that draw it.
#include "picture_request.h"

#include "renderer/output/messages.h"

// Turns a picture into the words that draw it again, which RunRender records in the PNG and
// compares when it may keep a file, and into its palette's colours.
std::string PictureCommand(const Picture& picture)
{
    std::string command(ViewName(picture.view));
    for (const auto& [name, text] : FieldTexts(picture.fields)) {
        command += ' ';
        // Name and text are quoted as one word, since a shell would split them at a space.
        command += ShellWord(name + "=" + text);
    }
    command += " --size ";
    command += std::to_string(picture.size.width);
    command += 'x';
    command += std::to_string(picture.size.height);
    if (picture.palette)
        command += " --palette " + PaletteText(*picture.palette);
    return command;
}

std::optional<PaletteColors> PictureColors(const Picture& picture, uint32_t adder)
{
    if (!picture.palette)
        return std::nullopt;
    return PaletteColors(*picture.palette, adder);
}
