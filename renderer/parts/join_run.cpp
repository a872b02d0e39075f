// Carrying out a join that a command asks for: the parts into the whole picture's file.
#include "join_run.h"

#include "renderer/output/output_file.h"
#include "renderer/parts/part_join.h"
#include "renderer/output/messages.h"

#include <sys/stat.h>

namespace {

// The part that is the output file itself (the same file, whatever its name), if any: writing the
// whole picture there would replace that part.
const std::string* PartThatIsTheOutput(const JoinRequest& request)
{
    struct stat output {};
    if (stat(request.output.c_str(), &output) != 0)
        return nullptr;
    for (const std::string& part : request.parts) {
        struct stat status {};
        if (stat(part.c_str(), &status) == 0 && status.st_dev == output.st_dev && status.st_ino == output.st_ino)
            return &part;
    }
    return nullptr;
}

} // namespace

int RunJoin(const JoinRequest& request)
{
    if (const std::string* part = PartThatIsTheOutput(request))
        return Fail("the output " + Quoted(request.output) + " is the part " + Quoted(*part) +
                    "; write the whole picture to another file");
    OutputFile output;
    const auto failed = [&](const PngFault& fault) {
        return Fail(WriteFaultMessage(fault, Quoted(request.output), output.Error()));
    };
    if (!output.Open(request.output))
        return failed(PngFault::Refused());
    const auto fault =
        JoinParts(request.parts, [&](const uint8_t* bytes, size_t size) { return output.Write(bytes, size); });
    if (fault && fault->kind == PngFault::Kind::File)
        return Fail(fault->path.empty() ? fault->detail : Quoted(fault->path) + ": " + fault->detail);
    if (fault)
        return failed(*fault);
    if (!output.Commit())
        return failed(PngFault::Refused());
    return 0;
}
