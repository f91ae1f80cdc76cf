// The print data and the page selection of an export. Each serves one
// export, from its Begin to the export's end: their reference counts are
// nominal.
#pragma once

#include <bitset>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/print_data.h"
#include "host/print_setup.h"

namespace host::exp {

class PrintData final : public IPrintData {
public:
    // Starts an export to the command's file; both it and the export's
    // print-data helper strategies outlive the print data's use.
    void Begin(std::string_view commandFile, std::span<IPrintDataHelperStrategy* const> strategies) {
        commandFile_ = commandFile;
        file_.assign(commandFile);
        flag_ = false;
        mode_ = 0;
        last_ = 0;
        strategies_ = strategies;
        asked_.reset();
        claimed_.reset();
    }

    IPMUnknown* QueryInterface(PMIID iid) const override;
    int32_t AddRef() const override { return 1; }
    int32_t Release() const override { return 1; }

    void CopyOutputOptions(const IPrintData* from, int32_t value) override;
    void SetOutputFlag(bool on) override;
    void SetOutputMode(int32_t mode) override;
    void SetOutputFileName(const PMString& path) override;
    void SetLastSetting(int32_t value) override;
    PMString GetOutputFileName() const override { return PMString(file_); }
    bool GetOutputFlag() const override { return flag_; }
    int32_t GetOutputMode() const override { return mode_; }
    int32_t GetLastSetting() const override { return last_; }
    bool IsSelectorClaimed(int32_t selector) const override {
        if (selector < 0 || selector >= kPrintDataSelectorCount) return false;
        const auto bit = static_cast<size_t>(selector);
        if (!asked_.test(bit)) Ask(bit);
        return claimed_.test(bit);
    }
    const std::string& File() const { return file_; }

private:
    std::string_view commandFile_;
    std::string file_;
    bool flag_ = false;
    int32_t mode_ = 0;
    int32_t last_ = 0;
    std::span<IPrintDataHelperStrategy* const> strategies_;
    // A selector's claim is asked of the strategies when somebody first wants
    // it in an export, not for every selector up front: an export is asked
    // about a handful of the selectors, and a strategy's answer stays the
    // same for the whole export.
    mutable std::bitset<kPrintDataSelectorCount> asked_;
    mutable std::bitset<kPrintDataSelectorCount> claimed_;

    void Ask(size_t selector) const;
};

class PageSelection final : public IPrintPageSelection {
public:
    // Starts an export with the pages of `db` it was given.
    void Begin(IDataBase* db, std::span<const UID> pages) {
        pages_ = UIDList(db);
        pages_.Items().assign(pages.begin(), pages.end());
        db_ = db;
    }

    IPMUnknown* QueryInterface(PMIID iid) const override;
    int32_t AddRef() const override { return 1; }
    int32_t Release() const override { return 1; }

    IDataBase* GetDataBase() const override { return db_ != nullptr ? db_ : pages_.GetDataBase(); }
    void Clear() override;
    void PrepareForPageList() override;
    void SetPages(const UIDList& pages, int32_t mode) override;
    const UIDList& GetPages() const override { return pages_; }

private:
    UIDList pages_;
    IDataBase* db_ = nullptr;
};

// The interface the stand-in's page selection answers to.
inline constexpr PMIID IID_IPRINTPAGESELECTION{0x7064};

}  // namespace host::exp
