// Carrying out a join that a command asks for: the parts into the whole picture's file.
#include "join_run.h"

#include "renderer/output/output_file.h"
#include "renderer/parts/part_join.h"
#include "renderer/output/messages.h"

int RunJoin(const JoinRequest& request)
{
    OutputFile output;
    const auto cannotWrite = [&] { return Fail("cannot write " + Quoted(request.output) + ": " + output.Error()); };
    if (!output.Open(request.output))
        return cannotWrite();
    const auto fault =
        JoinParts(request.parts, [&](const uint8_t* bytes, size_t size) { return output.Write(bytes, size); });
    if (fault && !fault->empty())
        return Fail(*fault);
    if (fault || !output.Commit())
        return cannotWrite();
    return 0;
}
