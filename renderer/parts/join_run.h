// Carrying out a join that a command asks for: the parts into the whole picture's file.
#pragma once

#include <string>
#include <vector>

struct JoinRequest {
    std::string output;
    std::vector<std::string> parts;
};

// Joins the request's parts into its output; returns the program's exit status, having written any
// error as one line on standard error.
int RunJoin(const JoinRequest& request);
