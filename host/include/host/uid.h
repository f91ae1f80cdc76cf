// Addresses of objects in a database: UID, UIDRef and the ordered UIDList.
//
// A document is a database of objects that are addressed by number (UID);
// a UIDRef names one object together with the database that holds it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/ids.h"
#include "host/pm_unknown.h"

namespace host {

class IDataBase;

using UID = TypedID<struct UIDTag>;
inline constexpr UID kInvalidUID{0};

class UIDRef {
public:
    constexpr UIDRef() = default;
    constexpr UIDRef(IDataBase* db, UID uid) : db_(db), uid_(uid) {}

    IDataBase* GetDataBase() const { return db_; }
    UID GetUID() const { return uid_; }
    // Both parts null: the reference that names nothing.
    bool IsNil() const { return db_ == nullptr && uid_ == kInvalidUID; }
    // True when the database holds an object under the UID.
    bool ExistsInDB() const;
    // A counted interface of the object, or null.
    IPMUnknown* Instantiate(PMIID iid) const;

    friend bool operator==(const UIDRef&, const UIDRef&) = default;

    static const UIDRef gNull;

private:
    IDataBase* db_ = nullptr;
    UID uid_;
};

inline constexpr UIDRef kInvalidUIDRef{};

// The UID of the object behind any of its interfaces; kInvalidUID for an
// object that is not in a document.
UID GetUID(const IPMUnknown* object);

// UIDs of one database in order; duplicates are allowed. A list made without
// a database takes the database of the first list or reference assigned to it.
class UIDList {
public:
    UIDList() = default;
    explicit UIDList(IDataBase* db) : db_(db) {}
    // A one-item list of the reference, bound to its database.
    explicit UIDList(const UIDRef& ref) : db_(ref.GetDataBase()), uids_{ref.GetUID()} {}

    IDataBase* GetDataBase() const { return db_; }
    int32_t Length() const { return static_cast<int32_t>(uids_.size()); }
    bool IsEmpty() const { return uids_.empty(); }
    UID At(int32_t i) const { return uids_[static_cast<size_t>(i)]; }
    UID operator[](int32_t i) const { return At(i); }
    UIDRef GetRef(int32_t i) const { return UIDRef(db_, At(i)); }
    UID First() const { return uids_.front(); }
    UID Last() const { return uids_.back(); }

    void Append(UID uid) { uids_.push_back(uid); }
    // Appends the other list's UIDs; it must name the same database.
    void Append(const UIDList& other) { uids_.insert(uids_.end(), other.uids_.begin(), other.uids_.end()); }
    void Insert(UID uid, int32_t at) { uids_.insert(uids_.begin() + at, uid); }
    void Remove(int32_t i) { uids_.erase(uids_.begin() + i); }
    void Clear() { uids_.clear(); }
    void Reserve(int32_t n) { uids_.reserve(static_cast<size_t>(n)); }

    bool Contains(UID uid) const { return Location(uid) >= 0; }
    // Index of the first occurrence, -1 when absent.
    int32_t Location(UID uid) const {
        for (size_t i = 0; i < uids_.size(); ++i)
            if (uids_[i] == uid) return static_cast<int32_t>(i);
        return -1;
    }

    auto begin() const { return uids_.begin(); }
    auto end() const { return uids_.end(); }
    std::vector<UID>& Items() { return uids_; }
    const std::vector<UID>& Items() const { return uids_; }

    friend bool operator==(const UIDList&, const UIDList&) = default;

private:
    IDataBase* db_ = nullptr;
    std::vector<UID> uids_;
};

}  // namespace host
