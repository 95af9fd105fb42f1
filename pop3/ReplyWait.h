// How long the server may take over each step of a log-in: to accept the connection, to take a
// command, and to answer with a reply. The product always waits this long; callers that need a
// shorter wait (the tests' scripted servers) pass their own.
#pragma once

constexpr int kReplyWaitSeconds = 20;
