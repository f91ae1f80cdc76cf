// Shared by the document tests: a started host without plug-ins, documents
// from text or from the examples, and typed interface look-ups.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "host/host_runtime.h"
#include "host/pm_unknown.h"
#include "host/session.h"
#include "host/uid.h"
#include "support/test_host.h"

namespace doctest {

inline std::string ExamplePath(const std::string& name) { return std::string(VDP_SOURCE_DIR) + "/examples/" + name; }

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

template <class I>
host::InterfacePtr<I> Query(host::IDataBase* db, host::UID uid, host::PMIID iid) {
    return host::InterfacePtr<I>(host::UIDRef(db, uid), iid);
}

// A one-spread document of `pages` pages (612 x 792) on the layers "Back"
// and "Front"; `items` is the JSON list of the "Front" layer's items.
inline std::string SimpleDocument(const std::string& items, int pages = 1) {
    std::string pageList;
    for (int p = 0; p < pages; ++p) pageList += std::string(p ? "," : "") + "{\"id\": " + std::to_string(21 + p) + "}";
    return R"({"format": "vdphost document", "version": 1, "name": "Test.lyt", "pageSize": [612, 792],
               "layers": [{"id": 10, "name": "Back"}, {"id": 11, "name": "Front"}],
               "spreads": [{"id": 20, "pages": [)" +
           pageList + R"(], "layers": [{"id": 30, "layer": "Back", "items": []},
               {"id": 31, "layer": "Front", "items": )" +
           items + "}]}]}";
}

// A started host without plug-ins.
class DocumentHostTest {
public:
    DocumentHostTest() : host_({}) {}
    host::Host& Host() { return *host_; }
    host::UIDRef New(const std::string& text) { return host_->NewDocument(text); }

private:
    vdptest::TestHost host_;
};

}  // namespace doctest
