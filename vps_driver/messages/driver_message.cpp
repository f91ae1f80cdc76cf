/*
 * Shows a driver message to the user and hands it on. The PString becomes a host string, which is
 * shown in a modal OK alert only while the job is interactive. It is then turned back into a
 * PString and sent on.
 */
#include "messages/driver_message.h"

#include "common/pstring.h"
#include "common/text_conversion.h"
#include "job/driver_job.h"
#include "host/alert.h"
#include "messages/outbound_messages.h"

namespace vespren {
namespace {

// The alert's last argument: the button that cancels.
constexpr int16_t kCancelButton = 3;
constexpr int16_t kDefaultButton = 1;

}  // namespace

int16_t ShowDriverMessage(const uint8_t* text, int16_t /*buttonSet: always the single "OK"*/) {
    host::PMString message;
    PStringToPMString(message, text);
    message.SetTranslatable(false);
    int16_t pressed = 0;
    if (Job().Interactive())
        pressed = host::CAlert::ModalAlert(message, host::PMString("OK"), host::PMString(), host::PMString(),
                                           kDefaultButton, kCancelButton);
    uint8_t bytes[kPStringFieldSize];
    PMStringToPString(message, bytes, static_cast<int32_t>(sizeof bytes));
    // bytes[0] is the length byte, so the characters start one byte in.
    SendDriverText(bytes + 1, bytes[0]);
    return pressed;
}

}  // namespace vespren
