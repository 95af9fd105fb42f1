// Constants of the log-in exchange, and the one seam tests use to keep their waits short.
#pragma once

// The marker of a positive reply, and how long each reply may take.
constexpr const char* kReplyMarker = "+OK";
constexpr int kReplyWaitSeconds = 20;

namespace login_exchange_testing {
// Replaces the 20-second reply wait for the tests' scripted servers; 0 or less restores it.
void SetReplyWaitSeconds(int seconds);
} // namespace login_exchange_testing
