// The three ways a job is watched and steered from outside, served once per
// merged record range after the job's progress is computed, in this order:
// the status file the driver rewrites, the command file it reads (an outside
// "cancel"), and the status JSON that Jolex posts (a "canceling" reply).
// Each channel is off without its target and has its own interval in percent.
#pragma once

#include <cstdint>
#include <string>

namespace vespren {

// When a channel was last served, in percent of its job. These belong to the
// process: a new job does not reset them, the due rule does.
struct StatusChannelUse {
    int32_t statusFile = 0;
    int32_t commandFile = 0;
    int32_t statusUrl = 0;
};
StatusChannelUse& ChannelUse();

// The due rule of all three channels: progress below the last use restarts
// the counting from 0; due once progress is `interval` past the last use.
bool ChannelDue(int32_t* lastUse, int32_t percentComplete, int32_t interval);

// Rewrites the status file with the job's state.
void WriteSessionState();
// Reads the command file; an action "cancel" ORs 1 into `cancelFlag`.
void ReadSessionCommand(uint8_t* cancelFlag);
// Posts the status JSON through Jolex; a reply whose "status" is "canceling"
// ORs 1 into `cancelFlag` (may be null).
void PostStatusJson(uint8_t* cancelFlag);
// True when a reply to the status post is a JSON object whose "status" is
// "canceling"; a reply that is not JSON is alerted with its start quoted.
bool RepliesCanceling(const std::string& reply);

}  // namespace vespren
