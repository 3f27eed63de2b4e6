#pragma once

#include "server/Args.h"
#include "server/http/HttpServer.h"

namespace server {

// Runs the server until SIGTERM or SIGINT. Returns the process exit status:
// 0 after a signal, 1 when the address cannot be listened on.
int serve(const Options& options, const ServerLimits& limits = {});

// A listening, non-blocking TCP socket, or -1 with errno set.
int listenOn(const std::string& host, int port);

} // namespace server
