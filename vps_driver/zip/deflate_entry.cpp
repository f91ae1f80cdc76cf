#include "zip/deflate_entry.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "zip/block_writer.h"
#include "zip/match_finder.h"

namespace vespren {
namespace {

using namespace deflate;

// One entry's compression: lazy match evaluation over the match finder's
// window, the symbols going to the block writer.
class Compressor {
public:
    DeflateStatus Run(DeflateSource& source, DeflateSink& sink);

private:
    void Begin(DeflateSource& source, DeflateSink& sink);
    void FillWindow();
    void SlideWindow();
    bool Flush(bool last) {
        writer_.FlushBlock(finder_.Window(), strStart_, last);
        return !writer_.WriteFailed();
    }

    MatchFinder finder_;
    BlockWriter writer_;

    DeflateSource* source_ = nullptr;
    bool readFailed_ = false;
    bool sourceDone_ = false;
    // The cursor: the window index of the next position, and the bytes read
    // in from there on.
    uint32_t strStart_ = 0;
    uint32_t lookahead_ = 0;
    // Where the last match found starts (a window index).
    uint32_t matchStart_ = 0;
    // The distance of the last match sent, tried by the next searches.
    uint32_t lastDistance_ = 0;
    // The lazy evaluation holds back the literal before the current position.
    bool pendingLiteral_ = false;
};

void Compressor::Begin(DeflateSource& source, DeflateSink& sink) {
    source_ = &source;
    readFailed_ = sourceDone_ = false;
    finder_.BeginEntry();
    writer_.Begin(sink);
    strStart_ = 0;
    lookahead_ = 0;
    matchStart_ = 0;
    lastDistance_ = 0;
    pendingLiteral_ = false;
}

void Compressor::SlideWindow() {
    finder_.Slide();
    writer_.WindowSlid(kWindowSize);
    matchStart_ -= kWindowSize;
    strStart_ -= kWindowSize;
}

void Compressor::FillWindow() {
    uint8_t* window = finder_.Window();
    while (lookahead_ < kMinLookahead && !sourceDone_) {
        if (strStart_ >= kWindowSize + kMaxDistance) {
            // The block's first bytes are about to leave the window; while they
            // are here, a block that would be stored is still closed as stored.
            if (writer_.StorableBeforeSlide()) {
                const int64_t emitted = strStart_ - (pendingLiteral_ ? 1 : 0);
                writer_.FlushBlock(window, emitted, false, true);
            }
            SlideWindow();
        }
        const uint32_t room = kBufferSize - strStart_ - lookahead_;
        const int64_t got = source_->Read(window + strStart_ + lookahead_, room);
        if (got < 0) {
            readFailed_ = true;
            sourceDone_ = true;
            return;
        }
        if (got == 0) {
            sourceDone_ = true;
            // The hashes and comparisons near the end read past the last byte;
            // what an earlier entry left there must not steer this one's matches.
            std::memset(window + strStart_ + lookahead_, 0, kBufferSlack);
            return;
        }
        lookahead_ += static_cast<uint32_t>(got);
    }
}

DeflateStatus Compressor::Run(DeflateSource& source, DeflateSink& sink) {
    Begin(source, sink);
    const uint8_t* window = finder_.Window();
    // Lazy evaluation: a match found at one position is held back until the
    // next position has been searched too; the longer of the two wins.
    uint32_t matchLength = kMinMatch - 1;
    for (;;) {
        if (lookahead_ < kMinLookahead) {
            FillWindow();
            if (readFailed_) return DeflateStatus::kReadFailed;
            if (writer_.WriteFailed()) return DeflateStatus::kWriteFailed;
            if (lookahead_ == 0) break;
        }
        uint32_t candidate = 0;
        bool reachable = false;
        if (lookahead_ >= kMinMatch) {
            candidate = finder_.InsertString(strStart_);
            reachable = finder_.Reachable(candidate, strStart_, lastDistance_);
        }

        const uint32_t heldLength = matchLength;
        const uint32_t heldMatch = matchStart_;
        matchLength = kMinMatch - 1;
        if (reachable && heldLength < kMaxLazyLength) {
            matchLength = finder_.LongestMatch({strStart_, lookahead_, heldLength, lastDistance_}, candidate, matchStart_);
            if (matchLength == kMinMatch && strStart_ - matchStart_ > kTooFar) matchLength = kMinMatch - 1;
        }
        if (heldLength >= kMinMatch && matchLength <= heldLength) {
            // The previous position's match is the better one: send it and
            // hash the positions it covers after this one.
            const uint32_t maxInsert = strStart_ + lookahead_ - kMinMatch;
            lastDistance_ = strStart_ - 1 - heldMatch;
            const bool due = writer_.TallyMatch(lastDistance_, heldLength, strStart_);
            lookahead_ -= heldLength - 1;
            const uint32_t first = strStart_ + 1;
            const uint32_t end = first + (heldLength - 2);
            finder_.InsertCovered(first, end, maxInsert);
            strStart_ = end;
            pendingLiteral_ = false;
            matchLength = kMinMatch - 1;
            if (due && !Flush(false)) return DeflateStatus::kWriteFailed;
        } else if (pendingLiteral_) {
            if (writer_.TallyLiteral(window[strStart_ - 1], strStart_) && !Flush(false))
                return DeflateStatus::kWriteFailed;
            ++strStart_;
            --lookahead_;
        } else {
            pendingLiteral_ = true;
            ++strStart_;
            --lookahead_;
        }
    }
    if (pendingLiteral_) writer_.TallyLiteral(window[strStart_ - 1], strStart_);
    writer_.FlushBlock(window, strStart_, true);
    writer_.Finish();
    return writer_.WriteFailed() ? DeflateStatus::kWriteFailed : DeflateStatus::kDone;
}

// One compressor kept between entries: a container holds many small entries,
// and making and clearing the indexes for each would cost more than packing
// it. An entry packed while another is (on another thread) gets one of its own.
std::atomic<Compressor*> gSpare{nullptr};

struct SpareRelease {
    ~SpareRelease() { delete gSpare.exchange(nullptr); }
} gSpareRelease;

}  // namespace

DeflateStatus DeflateEntry(DeflateSource& source, DeflateSink& sink) {
    std::unique_ptr<Compressor> compressor(gSpare.exchange(nullptr));
    if (!compressor) compressor.reset(new (std::nothrow) Compressor());
    if (!compressor) return DeflateStatus::kNoMemory;
    const DeflateStatus status = compressor->Run(source, sink);
    delete gSpare.exchange(compressor.release());
    return status;
}

}  // namespace vespren
