// Draw events: the host tells registered handlers about each drawing step of a
// print or export.
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"

namespace host {

class IDrwEvtHandler;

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
