// Links of placed files: the document's link manager (interface 35905 of the
// document), its links (35900) and their resources, and the utilities that
// relink them (35927) and turn files into URIs (90628).
#pragma once

#include <cstdint>
#include <string>

#include "host/id_file.h"
#include "host/pm_string.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

// "file:///folder/name"; the path keeps its "/" separators.
struct URI {
    std::string text;
    friend bool operator==(const URI&, const URI&) = default;
};

class ILinkResource : public IPMUnknown {
public:
    // With `fullPath` 0 the file's name ("logo.eps"), with 1 its full path.
    virtual PMString GetName(int32_t fullPath) const = 0;
    virtual URI GetURI() const = 0;
};

class ILink : public IPMUnknown {
public:
    // The placed content the link belongs to.
    virtual UID GetObject() const = 0;
    virtual UID GetResource() const = 0;
};

class ILinkManager : public IPMUnknown {
public:
    // Appends the links of the object (the placed content) to `links`, which
    // takes the document's database when it has none.
    virtual void QueryLinksByObjectUID(UID object, UIDList* links) const = 0;
    // Counted; null for a UID that is no resource.
    virtual ILinkResource* QueryResourceByUID(UID resource) const = 0;
    virtual int32_t GetLinkCount() const = 0;
};

class ILinkUtils : public IPMUnknown {
public:
    // True for a link of the document whose resource is a file.
    virtual bool CanBeRelinked(const UIDRef& link) const = 0;
    // Points each link at `uri`. A URI that names a folder keeps the file's
    // own name in that folder. `options` is reserved (0). 0 on success.
    virtual int32_t RelinkLinks(const UIDList& links, const URI& uri, int32_t options) const = 0;
};

class IURIUtils : public IPMUnknown {
public:
    virtual bool IDFileToURI(const IDFile& file, URI* uri) const = 0;
    virtual bool URIToIDFile(const URI& uri, IDFile* file) const = 0;
};

}  // namespace host
