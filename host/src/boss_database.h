// Database of a workspace or document: transactions and dirty marks.
#pragma once

#include <string>

#include "host/plugin.h"
#include "host/session.h"

namespace host {

class Boss;
namespace doc {
class DocumentDatabase;
}

// Every database the host hands out is one of these.
class BossDatabase : public IDataBase {
public:
    explicit BossDatabase(std::string name) : name_(std::move(name)) {}
    virtual ~BossDatabase() = default;
    // The document this database is; null for the workspace's. Asked for
    // every object a query reaches, so no cast through the type system.
    virtual doc::DocumentDatabase* AsDocument() { return nullptr; }
    // Called after an implementation object of one of the database's bosses
    // was made; a document hands persistent objects their stored data here.
    virtual void ObjectCreated(Boss&, ImplementationID, const RegistrationEntry&, IPMUnknown*) {}
    void BeginTransaction() override { ++depth_; }
    void EndTransaction() override {
        if (depth_ > 0) --depth_;
    }
    bool InTransaction() const override { return depth_ > 0; }
    void PreDirty(const IPMUnknown*, ImplementationID, int32_t) override { ++dirty_; }
    int32_t DirtyCount() const override { return dirty_; }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    int32_t depth_ = 0;
    int32_t dirty_ = 0;
};

}  // namespace host
