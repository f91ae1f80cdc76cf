#include "print_objects.h"

#include "host/host_runtime.h"

namespace host::exp {

IPMUnknown* PrintData::QueryInterface(PMIID iid) const {
    if (iid == IID_IPRINTDATA || iid == IID_IPMUNKNOWN) return const_cast<PrintData*>(this);
    return nullptr;
}

void PrintData::CopyOutputOptions(const IPrintData* from, int32_t value) {
    if (from != nullptr && from != this) {
        file_ = from->GetOutputFileName().GetUTF8String();
        flag_ = from->GetOutputFlag();
        mode_ = from->GetOutputMode();
        last_ = from->GetLastSetting();
    } else if (from == nullptr) {
        file_ = commandFile_;
        flag_ = false;
        mode_ = 0;
        last_ = 0;
    }
    TraceEvent("print", "output options copied (" + std::to_string(value) + ")");
}

void PrintData::SetOutputFlag(bool on) {
    flag_ = on;
    TraceEvent("print", std::string("output flag ") + (on ? "1" : "0"));
}

void PrintData::SetOutputMode(int32_t mode) {
    mode_ = mode;
    TraceEvent("print", "output mode " + std::to_string(mode));
}

void PrintData::SetOutputFileName(const PMString& path) {
    file_ = path.GetUTF8String();
    TraceEvent("print", "output file " + file_);
}

void PrintData::SetLastSetting(int32_t value) {
    last_ = value;
    TraceEvent("print", "output last setting " + std::to_string(value));
}

IPMUnknown* PageSelection::QueryInterface(PMIID iid) const {
    if (iid == IID_IPRINTPAGESELECTION || iid == IID_IPMUNKNOWN) return const_cast<PageSelection*>(this);
    return nullptr;
}

void PageSelection::Clear() {
    pages_ = UIDList(GetDataBase());
    TraceEvent("print", "page selection emptied");
}

void PageSelection::PrepareForPageList() { TraceEvent("print", "page selection prepared for a list"); }

void PageSelection::SetPages(const UIDList& pages, int32_t mode) {
    pages_ = pages;
    TraceEvent("print", std::to_string(pages.Length()) + " pages selected (" + std::to_string(mode) + ")");
}

}  // namespace host::exp
