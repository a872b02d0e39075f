// What `kvirlamo-render serve` is asked for: where to listen, how much to keep, how many to draw.
#pragma once

#include "renderer/workers/worker_choice.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct ServeRequest {
    std::string bind = "127.0.0.1"; // loopback unless the user chooses otherwise
    uint16_t port = 8765;           // 0: any free port
    size_t cacheMegabytes = 256;
    WorkerChoice workers; // its threads: the pictures drawn at once
};
