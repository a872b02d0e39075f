// Carrying out a join that the command line asks for.
#pragma once

#include "renderer/command_line/render_request.h"

// Joins the request's parts into its output; returns the program's exit status, having written any
// error as one line on standard error.
int RunJoin(const JoinRequest& request);
