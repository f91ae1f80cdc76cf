// The product family's link plug-in ('Aqm6'), as a stand-in: message 1330
// asks whether a graphic frame's placed file may be relinked into the
// optimiser's temp-files folder. When the frame's linked file exists the
// stand-in copies it there, names the copy through [632] and answers 1;
// otherwise it answers 0. Other opcodes are refused with status -1.
//
// The temp-files folder is shared by every server of the site: another job
// may be reading a copy there at any moment. A copy is therefore never
// written in place: a new one is written whole under a hidden name and only
// then given its name, which must still be free; a copy that already holds
// the same bytes is used as it is; one that holds other bytes (another job's
// picture of the same name) is never replaced, and the frame keeps its own
// file (answer 0).
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <map>
#include <cstring>
#include <string>
#include <system_error>

#include "common/module_records.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/host_runtime.h"
#include "host/id_file.h"
#include "host/link_manager.h"
#include "host/page_item.h"
#include "host/plugin.h"
#include "host/session.h"
#include "kvn/module_interface.h"

namespace kvn {
namespace {

namespace fs = std::filesystem;

inline constexpr host::PMIID IID_IKVNLINK{0x169B00};
constexpr int32_t kRelinkQuestion = 1330;
constexpr uint32_t kModuleImpl = 0x169B01;

// Argument slots: [584] item, [624] answer byte, [632] file out.
constexpr size_t kItemSlot = 0;
constexpr size_t kAnswerSlot = 5;
constexpr size_t kFileSlot = 6;

// The family's base folder as the optimiser chooses it: the application's
// "Plug-Ins"/"Corvane" when its "Config" exists, else "Corvane" in the
// roaming folder; then "Tallowgrain"/"TempFiles".
fs::path TempFilesFolder() {
    host::Host* h = host::Host::Current();
    if (h == nullptr) return {};
    const fs::path plugIns = fs::path(h->ApplicationFolder()) / "Plug-Ins" / "Corvane";
    std::error_code error;
    const fs::path base = fs::is_directory(plugIns / "Config", error) ? plugIns : fs::path(h->RoamingFolder()) / "Corvane";
    return base / "Tallowgrain" / "TempFiles";
}

// The full path of the file placed in the graphic frame; empty for none.
std::string LinkedFile(const host::UIDRef& frame) {
    host::InterfacePtr<host::IGraphicFrameData> data(frame, host::IID_IGRAPHICFRAMEDATA);
    if (!data || data->IsGraphicFrame() != 1) return {};
    host::InterfacePtr<host::IHierarchy> hierarchy(frame, host::IID_IHIERARCHY);
    if (!hierarchy || hierarchy->GetChildCount() == 0) return {};
    host::IDataBase* db = frame.GetDataBase();
    host::InterfacePtr<host::ILinkManager> links(host::UIDRef(db, db->GetRootUID()), host::IID_ILINKMANAGER);
    if (!links) return {};
    host::UIDList found(db);
    links->QueryLinksByObjectUID(hierarchy->GetChildUID(0), &found);
    if (found.IsEmpty()) return {};
    host::InterfacePtr<host::ILink> link(found.GetRef(0), host::IID_ILINK);
    if (!link) return {};
    host::InterfacePtr<host::ILinkResource> resource(links->QueryResourceByUID(link->GetResource()));
    return resource ? resource->GetName(1).GetUTF8String() : std::string{};
}

// The copies made in this session, by the copy's path, with the file each
// was copied from. The host relinks a frame to the folder by file name, so a
// second file of the same name must not replace a copy that an earlier frame
// already points at: that frame would print the other picture.
using CopiedFiles = std::map<fs::path, fs::path>;

// True when the two files hold the same bytes.
bool SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const uintmax_t size = fs::file_size(a, error);
    if (error || fs::file_size(b, error) != size || error) return false;
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    char x[16384];
    char y[16384];
    while (first && second) {
        first.read(x, sizeof x);
        second.read(y, sizeof y);
        if (first.gcount() != second.gcount() || std::memcmp(x, y, static_cast<size_t>(first.gcount())) != 0)
            return false;
    }
    return first.eof() && second.eof();
}

// Writes `source` whole into a new hidden file in the copy's folder and
// gives it the copy's name when that is still free. True when the copy is
// there with the source's bytes (made now, or by another job meanwhile).
bool CopyWhole(const fs::path& source, const fs::path& copy) {
    std::random_device random;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x", random(), random());
    std::string hiddenName(1, '.');
    hiddenName += copy.filename().string();
    hiddenName += suffix;
    const fs::path temporary = copy.parent_path() / hiddenName;
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) return false;
    std::ifstream in(source, std::ios::binary);
    bool good = static_cast<bool>(in);
    char buffer[65536];
    while (good && in) {
        in.read(buffer, sizeof buffer);
        for (std::streamsize done = 0; good && done < in.gcount();) {
            const ssize_t n = ::write(out, buffer + done, static_cast<size_t>(in.gcount() - done));
            if (n < 0 && errno == EINTR) continue;
            good = n > 0;
            done += n;
        }
    }
    good = good && in.eof();
    good = ::close(out) == 0 && good;
    // A link gives the whole file its name, and fails when the name is taken.
    const bool named = good && ::link(temporary.c_str(), copy.c_str()) == 0;
    ::unlink(temporary.c_str());
    return named || (good && SameBytes(source, copy));
}

void AnswerRelink(ParamRecord& params, CopiedFiles& copied) {
    auto* answer = static_cast<uint8_t*>(params.pointers[kAnswerSlot]);
    auto* file = static_cast<host::IDFile*>(params.pointers[kFileSlot]);
    const auto* item = static_cast<const host::UIDRef*>(params.pointers[kItemSlot]);
    if (answer == nullptr) return;
    *answer = 0;
    if (item == nullptr || item->GetDataBase() == nullptr) return;
    const std::string linked = LinkedFile(*item);
    std::error_code error;
    if (linked.empty() || !fs::is_regular_file(linked, error)) return;
    const fs::path source = fs::absolute(linked, error).lexically_normal();
    if (error) return;
    const fs::path folder = TempFilesFolder();
    if (folder.empty()) return;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, error)) return;
    const fs::path copy = folder / source.filename();
    const auto earlier = copied.find(copy);
    if (earlier != copied.end() && earlier->second != source) return;
    if (fs::exists(fs::symlink_status(copy, error))) {
        if (!SameBytes(source, copy)) return;
    } else if (!CopyWhole(source, copy)) {
        return;
    }
    copied[copy] = source;
    if (file != nullptr) file->SetPath(copy.string());
    *answer = 1;
}

class LinkModule final : public host::CPMUnknown<IModule> {
public:
    using CPMUnknown::CPMUnknown;
    void Execute(ParameterBlock* block) override {
        if (block == nullptr) return;
        if (block->opcode != kRelinkQuestion) {
            block->status = -1;
            return;
        }
        block->status = 0;
        if (block->reply != nullptr) block->reply->result = 0;
        if (block->params != nullptr) AnswerRelink(*block->params, copied_);
    }

private:
    CopiedFiles copied_;
};

const host::RegistrationEntry kModuleEntry =
    host::MakeRegistrationEntry<LinkModule>(host::ImplementationID{kModuleImpl}, nullptr);
const host::RegistrationEntry* const kRegistrations = &kModuleEntry;

constexpr std::array kSessionAddIns{
    host::InterfaceBinding{IID_IKVNLINK, host::ImplementationID{kModuleImpl}},
};
constexpr std::array kAddIns{host::AddInDefinition{host::kSessionBoss, kSessionAddIns}};

}  // namespace
}  // namespace kvn

extern "C" __attribute__((visibility("default"))) host::IPlugIn* GetPlugIn() {
    static const host::ResourceTable resources{"KVN Link", 0x169B00, {}, kvn::kAddIns, {}, {}};
    static host::PlugInObject plugIn(kvn::kRegistrations, resources);
    return &plugIn;
}
