/*
 * Keeps one host timer, made on the first Arm and reused by later ones, until Stop cancels and
 * drops it.
 */
#include "one_shot_timer.h"

#include "host/host_ids.h"
#include "host/host_runtime.h"
#include "host/object_model.h"

OneShotTimer::~OneShotTimer() {
    if (host::Host::Current() == nullptr) timer_.forget();
}

void OneShotTimer::Arm(host::TimerCallback callback, uint32_t delayMs) {
    if (!timer_) timer_.reset(host::CreateObjectAs<host::ITimer>(host::kTimerBoss, host::IID_ITIMER));
    // When creation fails, Arm does nothing.
    if (!timer_) return;
    timer_->Arm(callback, delayMs, nullptr);
}

void OneShotTimer::Stop() {
    if (!timer_) return;
    timer_->Cancel();
    timer_.reset();
}
