// Alerts: what a user should see. On a server they are recorded and printed.
#pragma once

#include <cstdint>

#include "host/pm_string.h"

namespace host {

class CAlert {
public:
    enum class Kind { Error, Warning, Information, Modal };

    static void ErrorAlert(const PMString& text);
    static void WarningAlert(const PMString& text);
    static void InformationAlert(const PMString& text);
    // Asks a question; without a user the default button's number (1 to 3) is the answer.
    static int16_t ModalAlert(const PMString& text, const PMString& button1, const PMString& button2,
                              const PMString& button3, int16_t defaultButton, int16_t cancelButton);
};

}  // namespace host
