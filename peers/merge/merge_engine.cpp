#include "merge_engine.h"

#include "template_hand_back.h"

#include <filesystem>
#include <string>

#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/geometry.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/id_file.h"
#include "host/link_manager.h"
#include "host/page_item.h"
#include "host/page_list.h"
#include "host/pm_string.h"
#include "host/session.h"
#include "host/spread.h"
#include "host/text_model.h"

namespace kvn_merge {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const std::u16string& text) {
    return host::PMString(text).GetUTF8String();
}

// The file a placed content's link names, through the document's link manager.
std::string LinkedFile(const host::UIDRef& document, host::UID content) {
    host::InterfacePtr<host::ILinkManager> links(host::UIDRef(document.GetDataBase(), document.GetUID()),
                                                 host::IID_ILINKMANAGER);
    if (!links) return {};
    host::UIDList found(document.GetDataBase());
    links->QueryLinksByObjectUID(content, &found);
    if (found.IsEmpty()) return {};
    host::InterfacePtr<host::ILink> link(found.GetRef(0), host::IID_ILINK);
    if (!link) return {};
    host::InterfacePtr<host::ILinkResource> resource(links->QueryResourceByUID(link->GetResource()));
    return resource ? resource->GetName(1).GetUTF8String() : std::string{};
}

// The story without its end-of-story character, which a new story gets
// anyway, and without inline-frame anchors: the merge copies no inline frames,
// and an anchor without one would make the copy fail.
std::string StoryText(const host::UIDRef& column) {
    host::InterfacePtr<host::ITextColumn> text(column, host::IID_ITEXTCOLUMN);
    if (!text) return {};
    host::InterfacePtr<host::ITextModel> model(text->QueryTextModel());
    if (!model) return {};
    std::u16string story = model->GetText(0, model->TotalLength() - 1);
    std::erase(story, host::kAnchorChar);
    return Utf8(story);
}

bool ReadItem(const host::UIDRef& ref, int32_t layerIndex, const JobDescription& job, TemplateItem& item) {
    host::IDataBase* db = ref.GetDataBase();
    const host::ClassID cls = db->GetClass(ref.GetUID());
    if (cls != host::kFrameItemBoss && cls != host::kTextFrameItemBoss) return false;  // groups, guides, notes
    host::InterfacePtr<host::IGeometry> geometry(ref, host::IID_IGEOMETRY);
    if (!geometry) return false;
    item.layerIndex = layerIndex;
    item.source = ref.GetUID();
    item.bounds = geometry->GetPathBoundingBox();
    if (host::InterfacePtr<host::IGraphicStyle> style(ref, host::IID_IGRAPHICSTYLE); style) {
        item.fill = style->GetFillSwatch();
        item.stroke = style->GetStrokeSwatch();
        item.strokeWeight = style->GetStrokeWeight();
    }
    host::InterfacePtr<host::IGraphicFrameData> frame(ref, host::IID_IGRAPHICFRAMEDATA);
    if (frame && frame->GetTextContentUID() != host::kInvalidUID) {
        item.kind = TemplateItem::Kind::kText;
        item.text = StoryText(host::UIDRef(db, frame->GetTextContentUID()));
        return true;
    }
    host::InterfacePtr<host::IHierarchy> hierarchy(ref, host::IID_IHIERARCHY);
    if (frame && frame->HasContent() && hierarchy && hierarchy->GetChildCount() > 0) {
        const host::UIDRef content(db, hierarchy->GetChildUID(0));
        host::InterfacePtr<host::IPlacedContent> placed(content, host::IID_IPLACEDCONTENT);
        item.kind = TemplateItem::Kind::kPlaced;
        item.contentIndex = placed ? placed->GetContentIndex() : 1;
        item.file = LinkedFile(host::UIDRef(db, db->GetRootUID()), content.GetUID());
    }
    if (const auto it = job.pictureFields.find(ref.GetUID().Get()); it != job.pictureFields.end()) {
        item.kind = TemplateItem::Kind::kPlaced;
        item.field = it->second;
    }
    return true;
}

// Runs a command of `cls` after `prepare` filled its data; the command's item
// list afterwards, empty when it failed.
template <class Prepare>
host::UIDList Run(host::ClassID cls, Prepare prepare) {
    host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(cls));
    if (!command || !prepare(*command)) return {};
    if (host::CmdUtils::ProcessCommand(command.get()) != host::kSuccess) return {};
    return *command->GetItemList();
}

bool ApplyStyle(const host::UIDRef& item, const TemplateItem& from) {
    const host::UIDList done = Run(host::kApplyGraphicAttrCmdBoss, [&](host::ICommand& command) {
        host::InterfacePtr<host::IGraphicAttrCmdData> data(&command, host::IID_IGRAPHICATTRCMDDATA);
        if (!data) return false;
        data->SetFillSwatch(from.fill);
        data->SetStrokeSwatch(from.stroke);
        data->SetStrokeWeight(from.strokeWeight);
        command.SetItemList(host::UIDList(item));
        return true;
    });
    return !done.IsEmpty();
}

}  // namespace

bool MergeEngine::ReadTemplate(const host::UIDRef& document, const JobDescription& job, std::string& error) {
    *this = MergeEngine{};
    document_ = document;
    host::IDataBase* db = document.GetDataBase();
    host::InterfacePtr<host::ISpreadList> spreads(document, host::IID_ISPREADLIST);
    host::InterfacePtr<host::IPageList> pages(document, host::IID_IPAGELIST);
    if (db == nullptr || !spreads || !pages) {
        error = "the job's document is not open";
        return false;
    }
    templatePages_ = pages->GetPageCount();
    for (int32_t s = 0; s < spreads->GetSpreadCount(); ++s) {
        host::InterfacePtr<host::ISpread> spread(host::UIDRef(db, spreads->GetNthSpreadUID(s)), host::IID_ISPREAD);
        if (!spread) continue;
        TemplateSpread copy;
        copy.pages = spread->GetNumPages();
        for (int32_t l = 0; l < spread->GetNumLayers(); ++l) {
            host::InterfacePtr<host::IHierarchy> layer(host::UIDRef(db, spread->GetNthLayerUID(l)), host::IID_IHIERARCHY);
            if (!layer) continue;
            for (int32_t i = 0; i < layer->GetChildCount(); ++i) {
                TemplateItem item;
                if (ReadItem(host::UIDRef(db, layer->GetChildUID(i)), l, job, item)) copy.items.push_back(item);
            }
        }
        spreads_.push_back(std::move(copy));
    }
    return true;
}

int32_t MergeEngine::Merge(const RecordSource& source, const JobDescription& job, int32_t first, int32_t count) {
    host::IDataBase* db = document_.GetDataBase();
    host::InterfacePtr<host::IPageList> pageList(document_, host::IID_IPAGELIST);
    if (db == nullptr || !pageList) return 0;
    int32_t merged = 0;
    for (int32_t r = first; r < first + count; ++r) {
        MergedRecord record;
        record.record = r;
        record.firstPage = pageList->GetPageCount();
        bool ok = true;
        for (const TemplateSpread& spread : spreads_) {
            const host::UIDList made = Run(host::kNewSpreadCmdBoss, [&](host::ICommand& command) {
                host::InterfacePtr<host::INewSpreadCmdData> data(&command, host::IID_INEWSPREADCMDDATA);
                if (!data) return false;
                data->Set(document_, 1, -1, false, spread.pages, 0, 0, 0, 0, 0);
                return true;
            });
            if (made.IsEmpty()) {
                ok = false;
                break;
            }
            record.spreads.push_back(made.First());
            host::InterfacePtr<host::ISpread> target(made.GetRef(0), host::IID_ISPREAD);
            for (const TemplateItem& item : spread.items) {
                if (!target) break;
                const host::UIDRef layer(db, target->GetSpreadLayerUID(item.layerIndex));
                host::UIDList frame;
                if (item.kind == TemplateItem::Kind::kText) {
                    record.texts.push_back(FillPlaceholders(item.text, source, r, record.missingFields));
                    frame = Run(host::kCreateTextFrameCmdBoss, [&](host::ICommand& command) {
                        host::InterfacePtr<host::ICreateTextFrameCmdData> data(&command,
                                                                              host::IID_ICREATETEXTFRAMECMDDATA);
                        if (!data) return false;
                        data->Set(layer, item.bounds, host::Utf8ToUtf16(record.texts.back()));
                        return true;
                    });
                    if (frame.IsEmpty() || !ApplyStyle(frame.GetRef(0), item)) {
                        ok = false;
                        break;
                    }
                    CopyFrameTagData(host::UIDRef(db, item.source), frame.GetRef(0));
                    continue;
                }
                std::string file = item.file;
                if (!item.field.empty()) {
                    const std::string value = source.Value(r, item.field);
                    file = value.empty() ? std::string{} : (fs::path(job.dataFolder) / value).string();
                    if (file.empty() || !fs::exists(file)) ++record.missingPictures;
                }
                if (item.kind == TemplateItem::Kind::kPlaced && !file.empty()) {
                    frame = Run(host::kPlaceFileCmdBoss, [&](host::ICommand& command) {
                        host::InterfacePtr<host::IPlaceFileCmdData> data(&command, host::IID_IPLACEFILECMDDATA);
                        if (!data) return false;
                        data->Set(host::IDFile(file), layer, item.bounds, item.contentIndex);
                        return true;
                    });
                } else {
                    frame = Run(host::kCreateFrameCmdBoss, [&](host::ICommand& command) {
                        host::InterfacePtr<host::ICreateFrameCmdData> data(&command, host::IID_ICREATEFRAMECMDDATA);
                        if (!data) return false;
                        data->Set(layer, item.bounds);
                        return true;
                    });
                }
                if (frame.IsEmpty() || !ApplyStyle(frame.GetRef(0), item)) {
                    ok = false;
                    break;
                }
                CopyFrameTagData(host::UIDRef(db, item.source), frame.GetRef(0));
                // Only pictures a field chooses are the merge's own; a fixed
                // placed file (a logo) is the document's.
                if (item.kind == TemplateItem::Kind::kPlaced && !file.empty() && !item.field.empty()) {
                    host::InterfacePtr<host::IHierarchy> placed(frame.GetRef(0), host::IID_IHIERARCHY);
                    const host::UID content =
                        placed && placed->GetChildCount() > 0 ? placed->GetChildUID(0) : host::kInvalidUID;
                    pictures_.push_back({frame.First(), content, file});
                    const auto index = static_cast<uint32_t>(pictures_.size() - 1);
                    pictureOf_.TryEmplace(frame.First().Get(), index);
                    pictureOf_.TryEmplace(content.Get(), index);
                }
            }
            if (!ok) break;
        }
        if (!ok) break;
        batch_.push_back(std::move(record));
        ++merged;
    }
    return merged;
}

void MergeEngine::ForgetBatch() {
    batch_.clear();
    pictures_.clear();
    pictureOf_.Clear();
}

void MergeEngine::DiscardBatch() {
    host::UIDList spreads(document_.GetDataBase());
    for (const MergedRecord& record : batch_)
        for (host::UID spread : record.spreads) spreads.Append(spread);
    if (!spreads.IsEmpty()) {
        Run(host::kDeleteSpreadCmdBoss, [&](host::ICommand& command) {
            command.SetItemList(spreads);
            return true;
        });
    }
    ForgetBatch();
}

const MergedPicture* MergeEngine::FindPicture(host::UID item) const {
    const uint32_t index = pictureOf_.Find(item.Get());
    return index != UidIndex::kNone ? &pictures_[index] : nullptr;
}

std::string ItemStoryText(const host::UIDRef& column) { return StoryText(column); }

}  // namespace kvn_merge
