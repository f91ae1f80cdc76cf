/*
 * Shows no dialogs. Each alert is recorded with its raw and translated text in the current host's
 * alert list, and a trace line is added. Without a host, the alert goes to standard error instead.
 */
#include "host/alert.h"

#include <cstdio>

#include "host_internal.h"

namespace host {
namespace {

// The final return covers a value outside the enum's four kinds.
const char* KindName(CAlert::Kind kind) {
    switch (kind) {
        case CAlert::Kind::Error: return "error";
        case CAlert::Kind::Warning: return "warning";
        case CAlert::Kind::Information: return "information";
        case CAlert::Kind::Modal: return "question";
    }
    return "alert";
}

// Translates a copy, so the caller's string is left unchanged.
std::string Shown(const PMString& text) {
    PMString shown = text;
    shown.Translate();
    return shown.GetUTF8String();
}

void Record(CAlert::Kind kind, const PMString& text) {
    AlertRecord record{kind, text.GetUTF8String(), Shown(text)};
    Host* host = Host::Current();
    if (host == nullptr) {
        std::fprintf(stderr, "%s alert: %s\n", KindName(kind), record.text.c_str());
        return;
    }
    host->impl().alerts.push_back(record);
    host->AddTrace("alert", std::string(KindName(kind)) + ": " + record.text);
}

}  // namespace

void CAlert::ErrorAlert(const PMString& text) { Record(Kind::Error, text); }
void CAlert::WarningAlert(const PMString& text) { Record(Kind::Warning, text); }
void CAlert::InformationAlert(const PMString& text) { Record(Kind::Information, text); }

// Answers with the default button, as if the user had taken it.
int16_t CAlert::ModalAlert(const PMString& text, const PMString&, const PMString&, const PMString&,
                           int16_t defaultButton, int16_t) {
    Record(Kind::Modal, text);
    return defaultButton;
}

}  // namespace host
