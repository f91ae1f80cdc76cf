#include "ps_document.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <string>
#include <string_view>

#include "callback_timer.h"
#include "page_drawer.h"

namespace host::exp {
namespace {

// Passes what one provider writes at one point straight to the file, on
// lines of its own: a line end before its first byte unless one was just
// written, and one after its last byte when it wrote any.
class InsertionWriter final : public IPostScriptWriter {
public:
    explicit InsertionWriter(PSStream& out) : out_(out) {}
    void Write(const void* bytes, int32_t count) override {
        if (bytes == nullptr || count <= 0) return;
        if (!wrote_) out_.EndLine();
        wrote_ = true;
        out_.Write(bytes, static_cast<size_t>(count));
    }
    void Finish() {
        if (wrote_) out_.EndLine();
    }

private:
    PSStream& out_;
    bool wrote_ = false;
};

// Courier with the ISO Latin-1 encoding, so that stories keep their accents.
void WriteFontDefinition(PSStream& out) {
    out.Line("/VdpCourier /Courier findfont dup length dict begin");
    out.Line("  {1 index /FID ne {def} {pop pop} ifelse} forall");
    out.Line("  /Encoding ISOLatin1Encoding def currentdict end definefont pop");
}

// A page's drawing, with the plug-ins' hooks around it.
void DrawPageWithHooks(PSStream& out, const PSDocument& document, const OutputPage& page) {
    if (document.beforePage) document.beforePage();
    PageDrawer(*document.db, out, *document.warnings).DrawPage(page.page, page.area);
    if (document.afterPage) document.afterPage();
}

class EPSWriter {
public:
    EPSWriter(PSStream& out, const PSDocument& document, std::span<IPrintInsertPSProcProvider* const> providers)
        : out_(out), doc_(document), providers_(providers) {}

    void Write() {
        Header();
        Prolog();
        Setup();
        Page(doc_.pages.front());
        Trailer();
    }

private:
    // Each provider's text lands on lines of its own, so a provider that
    // writes no line end cannot comment out the next line of the file.
    void Insert(int32_t kind, int32_t flag) {
        for (IPrintInsertPSProcProvider* provider : providers_) {
            InsertionWriter writer(out_);
            uint8_t handled = 0;
            {
                CallbackTimer timer;
                provider->InsertPostScript(&handled, kind, flag, &writer);
            }
            writer.Finish();
        }
    }

    void Header() {
        const PMRect& area = doc_.pages.front().area;
        const double w = area.Width(), h = area.Height();
        out_.Line("%!PS-Adobe-3.0 EPSF-3.0");
        out_.Write("%%BoundingBox: 0 0 ");
        WholeNumber(std::ceil(w - 1e-9));
        out_.Write(" ");
        WholeNumber(std::ceil(h - 1e-9));
        out_.Write("\n%%HiResBoundingBox: 0 0 ");
        out_.Number(w);
        out_.Write(" ");
        out_.Number(h);
        out_.Write("\n");
        out_.Line("%%Creator: (vdphost)");
        out_.Write("%%Title: ");
        out_.String(doc_.title);
        out_.Write("\n%%CreationDate: ");
        out_.Write(CreationDate());
        out_.Write("\n");
        out_.Line("%%Pages: 1");
        out_.Line("%%LanguageLevel: 2");
        out_.Line("%%DocumentNeededResources: font Courier");
        Insert(kPSDocumentHeader, 0);
        out_.Line("%%EndComments");
    }

    // Rounded as "%.0f" rounds.
    void WholeNumber(double value) {
        // Room for the digits of the largest double.
        char buf[400];
        const std::to_chars_result made = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
        out_.Write(std::string_view(buf, made.ec == std::errc() ? static_cast<size_t>(made.ptr - buf) : 0));
    }

    // The export's time as a PDF date in a string literal; a date that
    // cannot be made is an empty literal.
    std::string CreationDate() const {
        const std::time_t t = static_cast<std::time_t>(doc_.creationSeconds);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char text[32];
        const size_t length = std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &tm);
        return PSString(std::string_view(text, length));
    }

    void Prolog() {
        out_.Line("%%BeginProlog");
        Insert(kPSDocumentProlog, 0);
        WriteFontDefinition(out_);
        Insert(kPSDocumentProlog, 1);
        out_.Line("%%EndProlog");
    }

    void Setup() {
        out_.Line("%%BeginSetup");
        Insert(kPSDocumentSetup, 0);
        out_.Line("%%IncludeResource: font Courier");
        Insert(kPSDocumentSetup, 1);
        out_.Line("%%EndSetup");
    }

    void Page(const OutputPage& page) {
        out_.Line("%%Page: 1 1");
        out_.Line("%%BeginPageSetup");
        Insert(kPSPageSetup, 0);
        out_.Line("/VdpPageState save def");
        Insert(kPSPageSetup, 1);
        out_.Line("%%EndPageSetup");
        Insert(kPSPageContentStart, 0);
        DrawPageWithHooks(out_, doc_, page);
        Insert(kPSPageContentEnd, 0);
        out_.Line("VdpPageState restore");
        out_.Line("showpage");
        out_.Line("%%PageTrailer");
        Insert(kPSPageTrailer, 1);
        Insert(kPSPageTrailer, 0);
    }

    void Trailer() {
        out_.Line("%%Trailer");
        Insert(kPSDocumentTrailer, 1);
        Insert(kPSDocumentTrailer, 0);
        out_.Line("%%EOF");
    }

    PSStream& out_;
    const PSDocument& doc_;
    std::span<IPrintInsertPSProcProvider* const> providers_;
};

}  // namespace

bool WriteEPS(int descriptor, const PSDocument& document, std::span<IPrintInsertPSProcProvider* const> providers) {
    PSStream out;
    if (!out.Open(descriptor)) return false;
    if (document.pages.size() != 1 || document.db == nullptr || document.warnings == nullptr) return false;
    EPSWriter(out, document, providers).Write();
    return out.Close();
}

bool WritePostScript(int descriptor, const PSDocument& document) {
    PSStream out;
    if (!out.Open(descriptor)) return false;
    if (document.pages.empty() || document.db == nullptr || document.warnings == nullptr) return false;
    out.Line("%!PS-Adobe-3.0");
    out.Line("%%Creator: (vdphost)");
    out.Line("%%Title: " + PSString(document.title));
    out.Format("%%%%Pages: %zu\n", document.pages.size());
    out.Line("%%EndComments");
    out.Line("%%BeginProlog");
    WriteFontDefinition(out);
    out.Line("%%EndProlog");
    int n = 0;
    for (const OutputPage& page : document.pages) {
        ++n;
        out.Format("%%%%Page: %d %d\n", n, n);
        out.Format("<< /PageSize [%s %s] >> setpagedevice\n", PSNumber(page.area.Width()).c_str(),
                   PSNumber(page.area.Height()).c_str());
        out.Line("/VdpPageState save def");
        DrawPageWithHooks(out, document, page);
        out.Line("VdpPageState restore");
        out.Line("showpage");
    }
    out.Line("%%EOF");
    return out.Close();
}

}  // namespace host::exp
