/*
 * Implements the export's print data and page selection. PrintData keeps the output options that
 * plug-ins set or copy, and traces every change. Selector claims are gathered lazily:
 * IsSelectorClaimed calls Ask once per selector, which asks the strategies given to Begin.
 * PageSelection holds the page list, which plug-ins can replace or empty.
 */
#include "print_objects.h"

#include "../trace_line.h"
#include "host/host_runtime.h"

namespace host::exp {

IPMUnknown* PrintData::QueryInterface(PMIID iid) const {
    // Only this object's own interface and the base one are answered; any other id gets null.
    if (iid == IID_IPRINTDATA || iid == IID_IPMUNKNOWN) return const_cast<PrintData*>(this);
    return nullptr;
}

void PrintData::Ask(size_t selector) const {
    // Every strategy is asked, as when the claims were gathered up front. It
    // is asked from a hook, whose own time is already counted as the plug-ins'.
    asked_.set(selector);
    // One claim is enough, but the loop still asks every remaining strategy.
    for (IPrintDataHelperStrategy* s : strategies_)
        if (s->IsHandled(this, static_cast<int32_t>(selector))) claimed_.set(selector);
}

void PrintData::CopyOutputOptions(const IPrintData* from, int32_t value) {
    // Copying from itself changes nothing; a null source restores the defaults Begin sets.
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
    TraceEvent("print", (TraceLine() << "output options copied (" << value << ")").Text());
}

void PrintData::SetOutputFlag(bool on) {
    flag_ = on;
    TraceEvent("print", on ? "output flag 1" : "output flag 0");
}

void PrintData::SetOutputMode(int32_t mode) {
    mode_ = mode;
    TraceEvent("print", (TraceLine() << "output mode " << mode).Text());
}

void PrintData::SetOutputFileName(const PMString& path) {
    file_ = path.GetUTF8String();
    TraceEvent("print", "output file " + file_);
}

void PrintData::SetLastSetting(int32_t value) {
    last_ = value;
    TraceEvent("print", (TraceLine() << "output last setting " << value).Text());
}

IPMUnknown* PageSelection::QueryInterface(PMIID iid) const {
    if (iid == IID_IPRINTPAGESELECTION || iid == IID_IPMUNKNOWN) return const_cast<PageSelection*>(this);
    return nullptr;
}

void PageSelection::Clear() {
    // The emptied list keeps the database GetDataBase reports.
    pages_ = UIDList(GetDataBase());
    TraceEvent("print", "page selection emptied");
}

void PageSelection::PrepareForPageList() { TraceEvent("print", "page selection prepared for a list"); }

void PageSelection::SetPages(const UIDList& pages, int32_t mode) {
    pages_ = pages;
    TraceEvent("print", (TraceLine() << pages.Length() << " pages selected (" << mode << ")").Text());
}

}  // namespace host::exp
