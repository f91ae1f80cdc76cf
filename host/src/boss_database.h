// Database of a workspace or document: transactions and dirty marks.
#pragma once

#include <string>

#include "host/session.h"

namespace host {

class BossDatabase final : public IDataBase {
public:
    explicit BossDatabase(std::string name) : name_(std::move(name)) {}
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
