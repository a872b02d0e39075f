// Carrying out `kvirlamo-render serve`: the explorer's server until SIGINT or SIGTERM.
#pragma once

#include "renderer/serve/serve_request.h"

#include <string>

// Serves the explorer as asked, printing its address once it listens; 0 when stopped by a signal,
// kUsageError with a line on standard error when it cannot listen.
int RunServe(const ServeRequest& request, const std::string& version);
