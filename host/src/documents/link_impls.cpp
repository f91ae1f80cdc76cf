// Links of placed files and the utilities that relink them.
#include <sys/stat.h>

#include <filesystem>

#include "../export/placed_content.h"
#include "doc_impl.h"
#include "host/command.h"
#include "host/host_ids.h"
#include "host/link_manager.h"
#include "impl_ids.h"
#include "model_queries.h"
#include "registrations.h"

namespace host::doc {

std::string FullPath(const DocumentDatabase& db, const std::string& path) {
    const std::filesystem::path p(path);
    if (p.is_absolute()) return path;
    const IDFile* file = db.GetSysFile() != nullptr ? db.GetSysFile() : db.GetReadOnlySysFile();
    if (file == nullptr) return path;
    return (std::filesystem::path(file->GetPath()).parent_path() / p).lexically_normal().string();
}

std::string PlacedFileProblem(const DocumentDatabase& db, const std::string& path, int32_t index) {
    return exp::PlacedFileProblem(FullPath(db, path), index);
}

namespace {

constexpr std::string_view kFileScheme = "file://";

class LinkManagerImpl final : public DocImpl<ILinkManager> {
public:
    using DocImpl::DocImpl;
    void QueryLinksByObjectUID(UID object, UIDList* links) const override {
        const RootRecord* root = Rec<RootRecord>();
        if (root == nullptr || links == nullptr) return;
        if (links->GetDataBase() == nullptr) *links = UIDList(Db());
        for (UID link : root->links)
            if (Db()->Get<LinkRecord>(link)->object == object) links->Append(link);
    }
    ILinkResource* QueryResourceByUID(UID resource) const override {
        if (Db() == nullptr || Db()->Get<LinkRecord>(resource) == nullptr) return nullptr;
        return static_cast<ILinkResource*>(InstantiateIn(resource, IID_ILINKRESOURCE));
    }
    int32_t GetLinkCount() const override {
        const RootRecord* root = Rec<RootRecord>();
        return root != nullptr ? static_cast<int32_t>(root->links.size()) : 0;
    }
};

class LinkImpl final : public DocImpl<ILink> {
public:
    using DocImpl::DocImpl;
    UID GetObject() const override { return Rec<LinkRecord>() != nullptr ? Rec<LinkRecord>()->object : kInvalidUID; }
    // A link is its own resource.
    UID GetResource() const override { return Rec<LinkRecord>() != nullptr ? Uid() : kInvalidUID; }
};

class LinkResourceImpl final : public DocImpl<ILinkResource> {
public:
    using DocImpl::DocImpl;
    PMString GetName(int32_t fullPath) const override {
        const LinkRecord* link = Rec<LinkRecord>();
        if (link == nullptr) return PMString();
        const std::string full = FullPath(*Db(), link->path);
        return PMString(fullPath != 0 ? full : std::filesystem::path(full).filename().string());
    }
    URI GetURI() const override {
        const LinkRecord* link = Rec<LinkRecord>();
        return link != nullptr ? URI{std::string(kFileScheme) + FullPath(*Db(), link->path)} : URI{};
    }
};

class LinkUtilsImpl final : public CPMUnknown<ILinkUtils> {
public:
    using CPMUnknown::CPMUnknown;
    bool CanBeRelinked(const UIDRef& link) const override {
        return Link(link) != nullptr;
    }
    int32_t RelinkLinks(const UIDList& links, const URI& uri, int32_t) const override {
        if (uri.text.rfind(kFileScheme, 0) != 0) return kFailure;
        // Read in place: the URI's text ends where the path does.
        const std::string_view target = std::string_view(uri.text).substr(kFileScheme.size());
        const bool folder = IsFolder(uri.text.c_str() + kFileScheme.size()) || (!target.empty() && target.back() == '/');
        int32_t result = kSuccess;
        for (int32_t i = 0; i < links.Length(); ++i) {
            DocumentDatabase* db = Db(links.GetRef(i));
            LinkRecord* link = db != nullptr ? db->Edit<LinkRecord>(links.At(i)) : nullptr;
            if (link == nullptr) return kFailure;
            if (folder)
                link->path = (std::filesystem::path(target) / std::filesystem::path(link->path).filename()).string();
            else
                link->path.assign(target);
            // A file the link cannot draw fails the relink, as an import
            // would. The link names it all the same: left on its old file, it
            // would print a picture other than the one asked for, where now
            // the export draws the placeholder and says why.
            const ItemRecord* content = db->Get<ItemRecord>(link->object);
            if (!PlacedFileProblem(*db, link->path, content != nullptr ? content->contentIndex : 1).empty())
                result = kFailure;
        }
        return result;
    }

private:
    // What is at `path` is looked at as the path names it, without a path
    // object split into components first: the merge relinks a picture for
    // every record.
    static bool IsFolder(const char* path) {
        struct stat st {};
        return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
    }
    static DocumentDatabase* Db(const UIDRef& ref) { return AsDocument(ref.GetDataBase()); }
    static const LinkRecord* Link(const UIDRef& ref) {
        DocumentDatabase* db = Db(ref);
        return db != nullptr ? db->Get<LinkRecord>(ref.GetUID()) : nullptr;
    }
};

class URIUtilsImpl final : public CPMUnknown<IURIUtils> {
public:
    using CPMUnknown::CPMUnknown;
    bool IDFileToURI(const IDFile& file, URI* uri) const override {
        if (uri == nullptr || file.empty()) return false;
        const std::string& path = file.GetPath();
        uri->text = kFileScheme;
        // An absolute path is its own absolute form: no path object is built
        // and split for it (the merge asks this for every picture it places).
        if (path.front() == '/') {
            uri->text += path;
            return true;
        }
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(path, ec);
        uri->text += ec ? path : absolute.string();
        return true;
    }
    bool URIToIDFile(const URI& uri, IDFile* file) const override {
        if (file == nullptr || uri.text.rfind(kFileScheme, 0) != 0) return false;
        file->SetPath(uri.text.substr(kFileScheme.size()));
        return true;
    }
};

}  // namespace

void RegisterLinkImplementations(IImplementationRegistry& registry) {
    registry.Add(HostEntry<LinkManagerImpl>(kLinkManagerImpl));
    registry.Add(HostEntry<LinkImpl>(kLinkImpl));
    registry.Add(HostEntry<LinkResourceImpl>(kLinkResourceImpl));
    registry.Add(HostEntry<LinkUtilsImpl>(kLinkUtilsImpl));
    registry.Add(HostEntry<URIUtilsImpl>(kURIUtilsImpl));
}

}  // namespace host::doc
