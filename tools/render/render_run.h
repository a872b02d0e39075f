// Carrying out what the command line asks: drawing a picture or a part into a PNG, or joining parts.
// Each returns the program's exit status, having written any error as one line on standard error.
#pragma once

#include "render_request.h"

#include <string>

inline constexpr int kUsageError = 2;

// Writes "kvirlamo-render: MESSAGE" on standard error; returns kUsageError.
int Fail(const std::string& message);

int RunRender(const RenderRequest& request, const std::string& version);
int RunJoin(const JoinRequest& request);
