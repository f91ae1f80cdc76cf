#include "merge_engine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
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
#include "host/script_args.h"
#include "host/session.h"
#include "host/spread.h"
#include "host/text_model.h"

namespace kvn_merge {
namespace {

// `name` in `folder`, joined as a path's "/" joins them (an absolute name
// stands alone), without splitting either into components: every merged
// picture passes here.
std::string FileIn(const std::string& folder, std::string_view name) {
    std::string out;
    if (!folder.empty() && name.front() != '/') {
        out = folder;
        if (folder.back() != '/') out += '/';
    }
    out += name;
    return out;
}

namespace fs = std::filesystem;

// «, which opens every placeholder.
constexpr char16_t kPlaceholderOpen = u'\u00AB';

std::string Utf8(const std::u16string& text) {
    return host::PMString(text).GetUTF8String();
}

// The story that a text column shows, without its end-of-story character,
// which a story has anyway; anchors of inline frames included.
std::u16string ColumnStory(const host::UIDRef& column) {
    host::InterfacePtr<host::ITextColumn> text(column, host::IID_ITEXTCOLUMN);
    if (!text) return {};
    host::InterfacePtr<host::ITextModel> model(text->QueryTextModel());
    if (!model) return {};
    return model->GetText(0, model->TotalLength() - 1);
}

// The inline objects of the story a text column shows, in text order.
void AppendInlines(const host::UIDRef& column, std::vector<host::OwnedItem>& out) {
    host::InterfacePtr<host::ITextColumn> text(column, host::IID_ITEXTCOLUMN);
    if (!text) return;
    host::InterfacePtr<host::ITextModel> model(text->QueryTextModel());
    if (!model) return;
    host::InterfacePtr<host::IOwnedItemStrand> strand(
        static_cast<host::IOwnedItemStrand*>(model->QueryStrand(host::kOwnedItemStrand, host::IID_IOWNEDITEMSTRAND)));
    if (strand) strand->CollectOwnedItems(0, model->TotalLength(), &out);
}

// The story cut at its anchors, each piece in UTF-8: what FillStory fills.
std::vector<std::string> StoryPieces(const std::u16string& story) {
    std::vector<std::string> pieces;
    size_t at = 0;
    for (;;) {
        const size_t anchor = std::min(story.find(host::kAnchorChar, at), story.size());
        pieces.push_back(Utf8(story.substr(at, anchor - at)));
        if (anchor == story.size()) return pieces;
        at = anchor + 1;
    }
}

// The template's story with the record's values: the text between anchors
// is filled piece by piece, so every inline frame keeps its anchor, and a
// value cannot bring an anchor of its own.
std::u16string FillStory(const std::vector<Placeholders>& pieces, const RecordSource& source, int32_t record,
                         int32_t& missing) {
    std::u16string filled;
    std::string utf8;
    std::u16string piece;
    for (size_t i = 0; i < pieces.size(); ++i) {
        FillPlaceholders(pieces[i], source, record, missing, utf8);
        host::Utf8ToUtf16(utf8, piece);
        std::erase(piece, host::kAnchorChar);
        if (i > 0) filled += host::kAnchorChar;
        filled += piece;
    }
    return filled;
}

// Runs a command of `cls` after `prepare` filled its data; the command
// afterwards, whose item list is read where it is (every merged record runs
// two), or null when it failed.
template <class Prepare>
host::InterfacePtr<host::ICommand> Run(host::ClassID cls, Prepare prepare) {
    host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(cls));
    if (!command || !prepare(*command)) return {};
    if (host::CmdUtils::ProcessCommand(command.get()) != host::kSuccess) return {};
    return command;
}

// The item list of a command that ran; empty for one that failed.
const host::UIDList& ItemsOf(const host::InterfacePtr<host::ICommand>& command) {
    static const host::UIDList kNone;
    return command ? *command->GetItemList() : kNone;
}

bool Succeeds(host::ClassID cls, const host::UIDRef& item) {
    host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(cls));
    if (!command) return false;
    command->SetItemList(host::UIDList(item));
    return host::CmdUtils::ProcessCommand(command.get()) == host::kSuccess;
}

bool ReplaceStory(const host::UIDRef& column, const std::u16string& text) {
    host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kReplaceStoryTextCmdBoss));
    host::InterfacePtr<host::IReplaceStoryTextCmdData> data(command.get(), host::IID_IREPLACESTORYTEXTCMDDATA);
    if (!command || !data) return false;
    data->Set(text);
    command->SetItemList(host::UIDList(column));
    return host::CmdUtils::ProcessCommand(command.get()) == host::kSuccess;
}

enum class ShownPicture { kShown, kRefused, kFailed };

// Points the link of a placed content at `file`: the content keeps its
// bounds, matrix and page index, as the template's sample showed them.
ShownPicture Relink(const host::UIDRef& content, const std::string& file) {
    // The content names its link: no search through the document's links,
    // which grow with every merged picture.
    host::InterfacePtr<host::IPlacedContent> placed(content, host::IID_IPLACEDCONTENT);
    host::InterfacePtr<host::ILinkUtils> linkUtils(
        static_cast<host::ILinkUtils*>(host::UtilsBoss::QueryUtils(host::IID_ILINKUTILS)));
    host::InterfacePtr<host::IURIUtils> uriUtils(
        static_cast<host::IURIUtils*>(host::UtilsBoss::QueryUtils(host::IID_IURIUTILS)));
    host::URI uri;
    if (!placed || !placed->GetLinkUID().IsValid() || !linkUtils || !uriUtils ||
        !uriUtils->IDFileToURI(host::IDFile(file), &uri))
        return ShownPicture::kFailed;
    const host::UIDList links(host::UIDRef(content.GetDataBase(), placed->GetLinkUID()));
    // With a file URI and the content's own link, only the file can fail it.
    return linkUtils->RelinkLinks(links, uri, 0) == host::kSuccess ? ShownPicture::kShown : ShownPicture::kRefused;
}

// Makes the copy of a picture field's frame show `file` (none: an empty
// frame); the content that shows it, or kInvalidUID. kRefused when the host
// would not take the file (a damaged picture), as a server refuses to import
// it: a relinked content names the file all the same, a place leaves the
// frame empty.
ShownPicture ShowPicture(const host::UIDRef& frame, const std::string& file, host::UID& content) {
    host::InterfacePtr<host::IHierarchy> hierarchy(frame, host::IID_IHIERARCHY);
    if (!hierarchy) return ShownPicture::kFailed;
    content = hierarchy->GetChildCount() > 0 ? hierarchy->GetChildUID(0) : host::kInvalidUID;
    host::IDataBase* db = frame.GetDataBase();
    if (file.empty()) {
        const bool emptied = !content.IsValid() || Succeeds(host::kDeleteCmdBoss, host::UIDRef(db, content));
        content = host::kInvalidUID;
        return emptied ? ShownPicture::kShown : ShownPicture::kFailed;
    }
    if (content.IsValid()) return Relink(host::UIDRef(db, content), file);
    host::InterfacePtr<host::IGeometry> geometry(frame, host::IID_IGEOMETRY);
    if (!geometry) return ShownPicture::kFailed;
    const auto place = Run(host::kPlaceFileCmdBoss, [&](host::ICommand& command) {
        host::InterfacePtr<host::IPlaceFileCmdData> data(&command, host::IID_IPLACEFILECMDDATA);
        if (!data) return false;
        data->Set(host::IDFile(file), frame, geometry->GetPathBoundingBox(), 1);
        return true;
    });
    // The frame is empty and the file there: the host refused the file.
    if (ItemsOf(place).IsEmpty()) return ShownPicture::kRefused;
    if (hierarchy->GetChildCount() == 0) return ShownPicture::kFailed;
    content = hierarchy->GetChildUID(0);
    return ShownPicture::kShown;
}

}  // namespace

// The object, its children, then (for a text column) the inline objects of
// its story with their frames.
void AppendItemTree(host::IDataBase* db, host::UID uid, std::vector<host::UID>& out) {
    out.push_back(uid);
    const host::UIDRef ref(db, uid);
    if (host::InterfacePtr<host::IHierarchy> hierarchy(ref, host::IID_IHIERARCHY); hierarchy)
        for (int32_t i = 0; i < hierarchy->GetChildCount(); ++i) AppendItemTree(db, hierarchy->GetChildUID(i), out);
    if (db->GetClass(uid) != host::kTextColumnBoss) return;
    std::vector<host::OwnedItem> inlines;
    AppendInlines(ref, inlines);
    for (const host::OwnedItem& inlineObject : inlines) AppendItemTree(db, inlineObject.uid, out);
}

void AppendSpreadTree(host::IDataBase* db, host::UID spreadUID, std::vector<host::UID>& out) {
    host::InterfacePtr<host::ISpread> spread(host::UIDRef(db, spreadUID), host::IID_ISPREAD);
    if (!spread) return;
    for (int32_t l = 0; l < spread->GetNumLayers(); ++l) {
        host::InterfacePtr<host::IHierarchy> layer(host::UIDRef(db, spread->GetNthLayerUID(l)), host::IID_IHIERARCHY);
        if (!layer) continue;
        for (int32_t i = 0; i < layer->GetChildCount(); ++i) AppendItemTree(db, layer->GetChildUID(i), out);
    }
}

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
    std::vector<uint32_t> pictureFrames;  // the picture fields' frames found on the pages
    for (int32_t s = 0; s < spreads->GetSpreadCount(); ++s) {
        const host::UID spreadUID = spreads->GetNthSpreadUID(s);
        host::InterfacePtr<host::ISpread> spread(host::UIDRef(db, spreadUID), host::IID_ISPREAD);
        if (!spread) continue;
        TemplateSpread copy;
        copy.spread = spreadUID;
        copy.pages = spread->GetNumPages();
        std::vector<host::UID> walk;
        AppendSpreadTree(db, spreadUID, walk);
        copy.nodes = static_cast<uint32_t>(walk.size());
        for (uint32_t n = 0; n < copy.nodes; ++n) {
            const host::UID uid = walk[n];
            const host::ClassID cls = db->GetClass(uid);
            if (cls == host::kTextColumnBoss) {
                // A story without a placeholder is copied as it is.
                std::u16string story = ColumnStory(host::UIDRef(db, uid));
                if (story.find(kPlaceholderOpen) != std::u16string::npos)
                    copy.fills.push_back({TemplateFill::Kind::kStory, n, StoryPieces(story), {}});
            } else if (const auto it = job.pictureFields.find(uid.Get());
                       cls == host::kFrameItemBoss && it != job.pictureFields.end()) {
                copy.fills.push_back({TemplateFill::Kind::kPicture, n, {}, it->second});
                pictureFrames.push_back(uid.Get());
            }
        }
        spreads_.push_back(std::move(copy));
    }
    NoteTemplateProblems(document, job, pictureFrames);
    return true;
}

MergeEngine::PictureState MergeEngine::PictureThere(const std::string& file) {
    if (file.empty()) return PictureState::kMissing;
    if (const auto known = pictureThere_.find(file); known != pictureThere_.end()) return known->second;
    std::error_code error;
    PictureState state = PictureState::kThere;
    if (!fs::exists(file, error))
        state = PictureState::kMissing;
    else if (!fs::is_regular_file(file, error) || !std::ifstream(file, std::ios::binary))
        state = PictureState::kUnreadable;
    pictureThere_.emplace(file, state);
    return state;
}

void MergeEngine::NoteOnce(std::string text) {
    if (std::find(jobNotes_.begin(), jobNotes_.end(), text) == jobNotes_.end()) jobNotes_.push_back(std::move(text));
}

void MergeEngine::NoteTemplateProblems(const host::UIDRef& document, const JobDescription& job,
                                       const std::vector<uint32_t>& pictureFrames) {
    host::IDataBase* db = document.GetDataBase();
    // A master page is no record's: its placeholders stay as they are.
    host::InterfacePtr<host::IMasterSpreadList> masters(document, host::IID_IMASTERSPREADLIST);
    const RecordSource none;
    for (int32_t m = 0; masters && m < masters->GetMasterSpreadCount(); ++m) {
        const host::UID masterUID = masters->GetNthMasterSpreadUID(m);
        host::InterfacePtr<host::ISpread> master(host::UIDRef(db, masterUID), host::IID_ISPREAD);
        if (!master) continue;
        std::vector<host::UID> walk;
        AppendSpreadTree(db, masterUID, walk);
        for (const host::UID uid : walk) {
            if (db->GetClass(uid) != host::kTextColumnBoss) continue;
            const std::string story = ItemStoryText(host::UIDRef(db, uid));
            for (const Placeholders::Part& part : FindPlaceholders(story, none).parts)
                NoteOnce("The placeholder " + std::string(part.placeholder) + " is on the master spread " +
                         master->GetName().GetUTF8String() + ": master pages are not merged, it prints as it stands.");
        }
    }
    for (const auto& [item, field] : job.pictureFields)
        if (std::find(pictureFrames.begin(), pictureFrames.end(), item) == pictureFrames.end())
            NoteOnce("The picture field " + field + " names item " + std::to_string(item) +
                     ", which is no frame of the document's pages (a master item, say): it is ignored.");
}

int32_t MergeEngine::Merge(const RecordSource& source, const JobDescription& job, int32_t first, int32_t count) {
    pictureThere_.clear();
    host::IDataBase* db = document_.GetDataBase();
    host::InterfacePtr<host::IPageList> pageList(document_, host::IID_IPAGELIST);
    if (db == nullptr || !pageList) return 0;
    int32_t merged = 0;
    // The template's stories cut at their placeholders, and its picture
    // fields' columns, for this source, once.
    for (TemplateSpread& spread : spreads_)
        for (TemplateFill& fill : spread.fills) {
            fill.placeholders.clear();
            for (const std::string& piece : fill.pieces) fill.placeholders.push_back(FindPlaceholders(piece, source));
            fill.column = source.FieldIndex(fill.field);
            for (const Placeholders& piece : fill.placeholders)
                for (const Placeholders::Part& part : piece.parts)
                    if (part.column < 0)
                        NoteOnce("The placeholder " + std::string(part.placeholder) +
                                 " names no field of the data: it prints as it stands.");
            if (fill.kind == TemplateFill::Kind::kPicture && fill.column < 0)
                NoteOnce("The picture field " + fill.field + " is no field of the data: its frames stay empty.");
        }
    if (source.windows1252)
        NoteOnce("The data is not UTF-8: it was read as Windows-1252 (Western European).");
    // Each new spread adds its pages at the document's end, so the count is
    // followed here rather than asked for every record (the host counts the
    // pages of every spread when asked).
    int32_t pages = pageList->GetPageCount();
    for (int32_t r = first; r < first + count; ++r) {
        MergedRecord record;
        record.record = r;
        record.firstPage = pages;
        // A record that fails is not the batch's: nor are its spreads.
        const size_t spreadsBefore = batchSpreads_.size();
        bool ok = true;
        for (const TemplateSpread& spread : spreads_) {
            // The template spread's copy: its pages as the template has them
            // (size, master, master page, overrides) and its items.
            const auto duplicate = Run(host::kDuplicateSpreadCmdBoss, [&](host::ICommand& command) {
                command.SetItemList(host::UIDList(host::UIDRef(db, spread.spread)));
                return true;
            });
            const host::UIDList& made = ItemsOf(duplicate);
            if (made.IsEmpty()) {
                ok = false;
                break;
            }
            batchSpreads_.push_back(made.First());
            pages += spread.pages;
            std::vector<host::UID> walk;
            AppendSpreadTree(db, made.First(), walk);
            if (walk.size() != spread.nodes) {
                ok = false;
                break;
            }
            for (const TemplateFill& fill : spread.fills) {
                const host::UIDRef copy(db, walk[fill.node]);
                if (fill.kind == TemplateFill::Kind::kStory) {
                    ok = ReplaceStory(copy, FillStory(fill.placeholders, source, r, record.missingFields));
                } else {
                    const std::string_view value = source.ValueAt(r, fill.column);
                    const std::string file = value.empty() ? std::string() : FileIn(job.dataFolder, value);
                    PictureState state = PictureThere(file);
                    host::UID content;
                    const ShownPicture shown = ShowPicture(copy, file, content);
                    ok = shown != ShownPicture::kFailed;
                    // A file the host refused (a damaged picture) is as
                    // unreadable as one that cannot be opened.
                    if (shown == ShownPicture::kRefused && state == PictureState::kThere)
                        state = PictureState::kUnreadable;
                    if (state != PictureState::kThere) {
                        ++record.missingPictures;
                        // A record that names no picture leaves its frame
                        // empty on purpose; a file it names that is not
                        // there would print as the host's placeholder.
                        if (!value.empty())
                            record.notes.push_back(
                                "Record " + std::to_string(r) + ": the picture " + std::string(value) +
                                (state == PictureState::kMissing ? " is missing." : " cannot be read."));
                    }
                    // Only pictures a field chooses are the merge's own; a
                    // fixed placed file (a logo) is the document's.
                    if (ok && content.IsValid()) {
                        const size_t index = pictures_.size();
                        pictures_.push_back({copy.GetUID(), content, file});
                        pictureOf_.try_emplace(copy.GetUID().Get(), index);
                        pictureOf_.try_emplace(content.Get(), index);
                    }
                }
                if (!ok) break;
            }
            if (!ok) break;
        }
        if (!ok) {
            batchSpreads_.resize(spreadsBefore);
            break;
        }
        batch_.push_back(std::move(record));
        ++merged;
    }
    return merged;
}

void MergeEngine::ForgetBatch() {
    batch_.clear();
    batchSpreads_.clear();
    pictures_.clear();
    pictureOf_.clear();
}

void MergeEngine::DiscardBatch() {
    host::UIDList spreads(document_.GetDataBase());
    for (host::UID spread : batchSpreads_) spreads.Append(spread);
    if (!spreads.IsEmpty()) {
        Run(host::kDeleteSpreadCmdBoss, [&](host::ICommand& command) {
            command.SetItemList(spreads);
            return true;
        });
    }
    ForgetBatch();
}

const MergedPicture* MergeEngine::FindPicture(host::UID item) const {
    const auto found = pictureOf_.find(item.Get());
    return found != pictureOf_.end() ? &pictures_[found->second] : nullptr;
}

std::string ItemStoryText(const host::UIDRef& column) {
    // Without anchors: the text a reader sees.
    std::u16string story = ColumnStory(column);
    std::erase(story, host::kAnchorChar);
    return Utf8(story);
}

}  // namespace kvn_merge
