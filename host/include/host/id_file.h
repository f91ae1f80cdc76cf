// A file or folder named by its path.
#pragma once

#include <string>

namespace host {

class IDFile {
public:
    IDFile() = default;
    explicit IDFile(std::string utf8Path) : path_(std::move(utf8Path)) {}
    const std::string& GetPath() const { return path_; }
    void SetPath(std::string utf8Path) { path_ = std::move(utf8Path); }
    bool empty() const { return path_.empty(); }

private:
    std::string path_;
};

}  // namespace host
