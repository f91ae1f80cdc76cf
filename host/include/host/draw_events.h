// Draw events: the host tells registered handlers about each drawing step of a
// print or export.
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"

namespace host {

class IDrwEvtHandler;

// Events of a print or export, in the order they come for one page:
// kDrawPageStartEvent, then per object kDrawObjectEvent (before the object's
// own drawing) and kDrawObjectDoneEvent (after it and its children), then
// kDrawPageEndEvent.
inline constexpr int32_t kDrawObjectEvent = 10518;
inline constexpr int32_t kDrawObjectDoneEvent = 10519;
inline constexpr int32_t kDrawPageStartEvent = 10520;
inline constexpr int32_t kDrawPageEndEvent = 10524;

// Set in every flags word of a print or export (as opposed to screen drawing).
inline constexpr uint32_t kDrawFlagOutput = 0x200;

// What an event's data points to. For the object events `object` is the
// boss (IPMUnknown) of the frame, text frame, text column, placed content or
// inline frame being drawn; for the page events the page's boss. Neither is
// counted for the handler.
//
// Handlers run in registration order. A non-zero answer to kDrawObjectEvent
// ends that object's dispatch and suppresses its own drawing only: its
// children get their own events. Groups draw nothing of their own and get no
// event. Answers to the other events are ignored.
struct DrawEventData {
    IPMUnknown* object;
    uint32_t flags;
};

class IDrwEvtDispatcher : public IPMUnknown {
public:
    // Makes the dispatcher deliver the events of a draw service.
    virtual void InitService(uint32_t service) = 0;
    virtual void RegisterHandler(int32_t eventType, IDrwEvtHandler* handler, int32_t priority) = 0;
    virtual void UnRegisterHandler(int32_t eventType, IDrwEvtHandler* handler) = 0;
};

class IDrwEvtHandler : public IPMUnknown {
public:
    virtual void Register(IDrwEvtDispatcher* dispatcher) = 0;
    virtual void UnRegister(IDrwEvtDispatcher* dispatcher) = 0;
    // Returns non-zero when the event was handled.
    virtual int16_t HandleDrawEvent(int32_t eventType, void* eventData) = 0;
};

}  // namespace host
