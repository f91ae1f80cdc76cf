/*
 * Builds the JSON status message for the job-queue engine and times its sending with a single
 * one-shot timer. StartHeartbeat posts a ready message once and arms the timer. Each HeartbeatTick
 * counts one tick and posts again once the count reaches the engine's tickCount. StopHeartbeat
 * stops the timer and then posts a shutting-down message. The timer's running state is the shared
 * state that start and stop check, and the tick counter is kept in the shared run state.
 */
#include "heartbeat.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <exception>

#include "activity_log.h"
#include "engine_post.h"
#include "jolex_prefs.h"
#include "local_address.h"
#include "one_shot_timer.h"
#include "run_state.h"

namespace {

// The heartbeat's only timer; StartHeartbeat, StopHeartbeat and HeartbeatRunning all go by whether
// it is running.
OneShotTimer gHeartbeatTimer;

// The timer is one-shot, so it must be armed again after every tick; the delay is read from the
// preferences at each arming.
void ArmHeartbeatTimer() { gHeartbeatTimer.Arm(&HeartbeatTick, Prefs().engine.tickInterval); }

// Writes one string member with an explicit length, so a view that is not zero-terminated is
// written correctly.
void Member(rapidjson::Writer<rapidjson::StringBuffer>& writer, const char* name, std::string_view value) {
    writer.Key(name);
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

// The engine's reply is dropped here, so neither the periodic posts nor the stop post log what the
// engine answered.
void PostHeartbeat(bool ready) {
    const host::PMString message(BuildHeartbeatMessage(ready));
    host::PMString ignored;
    SendHeartbeatMessage(message, &ignored);
}

// Catches everything and is noexcept, so a failure while logging inside a tick's catch handler
// cannot escape the timer callback.
void LogTickFailure(const char* what) noexcept {
    try {
        WriteLog(std::string("heartbeat tick failed: ") + what);
    } catch (...) {
    }
}

}  // namespace

std::string BuildHeartbeatMessage(bool ready) {
    const EnginePrefs& engine = Prefs().engine;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    Member(writer, "engineName", engine.engineName.View());
    writer.Key("communicationMethod");
    writer.StartArray();
    for (const std::string& method : CommunicationMethods())
        writer.String(method.data(), static_cast<rapidjson::SizeType>(method.size()));
    writer.EndArray();
    Member(writer, "instancePort", engine.instancePort.View());
    Member(writer, "instanceHost", LocalIPv4Text());
    Member(writer, "hotFolder", engine.hotFolder.View());
    Member(writer, "platform", "Windows");
    // An empty type preference is sent as "Server".
    Member(writer, "type", engine.type.empty() ? std::string_view("Server") : engine.type.View());
    Member(writer, "soapScriptPath", engine.soapScriptPath.View());
    Member(writer, "status", ready ? "readyForJob" : "shuttingDown");
    Member(writer, "orderCode", engine.orderCode.View());
    Member(writer, "tallowgrainVersion", engine.tallowgrainVersion.View());
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool HeartbeatRunning() { return gHeartbeatTimer.IsRunning(); }

int16_t StartHeartbeat() {
    if (gHeartbeatTimer.IsRunning()) {
        WriteLog("engine heartbeat not started; heartbeat timer already exists");
        return -1;
    }
    WriteLog("creating heartbeat message");
    const std::string message = BuildHeartbeatMessage(true);
    WriteLog(message);
    WriteLog("sending message to heartbeat url");
    host::PMString reply;
    const int16_t result = SendHeartbeatMessage(host::PMString(message), &reply);
    // The reply is the engine's text: only its start is worth a log entry.
    const std::string replyText = reply.GetUTF8String();
    // substr clamps to the reply's length, so a short reply is logged whole and only a reply
    // longer than kReplyLogLimitBytes is cut.
    const std::string_view quoted = std::string_view(replyText).substr(0, kReplyLogLimitBytes);
    WriteLog(quoted);
    // A failed post ends with the library's error, which the cut above loses
    // after a long reply: the log must still say the post failed and why.
    if (replyText.size() > quoted.size()) {
        // Reached only when the cut dropped bytes; when the failure text is empty, nothing is
        // logged beyond the cut reply.
        const std::string failure = PostFailureText(replyText, result);
        if (!failure.empty()) WriteLog("heartbeat post failed: " + failure);
    }
    WriteLog("starting the heartbeat callback timer");
    // Armed whatever the post returned, so a failed first post still starts the periodic heartbeat
    // and 0 is returned.
    ArmHeartbeatTimer();
    return 0;
}

int32_t HeartbeatTick(void*) {
    // Whatever goes wrong in one tick, the heartbeat must go on to the next.
    try {
        JolexRunState& state = RunState();
        state.heartbeatTicks += 1;
        // With tickCount 5, ticks 1 to 4 only count and tick 5 posts and resets the count; a
        // tickCount of 0 or 1 posts at every tick.
        if (state.heartbeatTicks >= Prefs().engine.tickCount) {
            PostHeartbeat(true);
            // Reset only after a post that did not throw; after a throw the count stays at or
            // above tickCount, so the next tick tries again.
            state.heartbeatTicks = 0;
        }
    } catch (const std::exception& e) {
        LogTickFailure(e.what());
    } catch (...) {
        LogTickFailure("unknown error");
    }
    // Outside the try, so the timer is armed again even after a failed tick.
    ArmHeartbeatTimer();
    return 0;
}

int16_t StopHeartbeat() {
    if (!gHeartbeatTimer.IsRunning()) return -1;
    // The timer is stopped first and the shutting-down message is posted after it; the post's
    // result does not change the 0 returned.
    gHeartbeatTimer.Stop();
    PostHeartbeat(false);
    return 0;
}
