// One object of T that is handed from each user to the next: the buffer
// and the lists an export or a page's sort fills would otherwise be
// allocated and freed again for every element file, while the next one
// needs the same room. A user that comes while another holds the object (an
// export a hook starts inside an export) gets one of its own, kept for later
// only when the slot is free. The object keeps what the last user left in
// it: each user sets what it reads.
#pragma once

#include <atomic>
#include <memory>

namespace host {

template <class T>
class Recycled {
public:
    Recycled() : item_(spare_.exchange(nullptr)) {
        if (!item_) item_ = std::make_unique<T>();
    }
    ~Recycled() {
        T* none = nullptr;
        if (spare_.compare_exchange_strong(none, item_.get())) (void)item_.release();
    }
    Recycled(const Recycled&) = delete;
    Recycled& operator=(const Recycled&) = delete;

    T& operator*() const { return *item_; }
    T* operator->() const { return item_.get(); }

private:
    // An atomic slot rather than a thread's own: plug-ins load with the
    // host, and a thread-local object in it would be dynamic TLS to every one.
    static inline std::atomic<T*> spare_{nullptr};
    std::unique_ptr<T> item_;
};

}  // namespace host
