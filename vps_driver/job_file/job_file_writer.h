// The job file as an output stream: every line, comment and copied file goes
// through one writer that keeps the first failure (later writes do nothing),
// counts bytes in 64 bits and fails on a failed close, so no section can
// forget a result.
//
// PostScript lines are written whole. Comment lines ("%" lines) are kept
// within 255 bytes with their line end: their value is cut on a UTF-8
// character boundary, and a CR, LF or FF inside a value is written as a blank,
// since it would end the comment and let the rest run as PostScript.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace vespren {

// A comment line with its line end never takes more than this.
inline constexpr size_t kCommentLineLimit = 255;

class JobFileWriter {
public:
    // Takes the open descriptor; `lineEnd` is the job's line end.
    JobFileWriter(int16_t descriptor, std::string_view lineEnd);
    ~JobFileWriter();
    JobFileWriter(const JobFileWriter&) = delete;
    JobFileWriter& operator=(const JobFileWriter&) = delete;

    // A PostScript line and the line end. Returns the writer's result.
    int16_t WriteJobLine(std::string_view text);
    // Up to three parts, then the line end.
    int16_t WriteJobLine(std::string_view a, std::string_view b, std::string_view c = {});
    // A comment line: `prefix` + `value` (blanked and cut to fit) + `suffix`
    // and the line end.
    int16_t WriteCommentLine(std::string_view prefix, std::string_view value = {}, std::string_view suffix = {});
    // Only the line end.
    int16_t WriteLineEnd();
    // Copies `count` bytes of an open file unchanged into the job file. A file
    // that ends early fails the copy; no copy buffer fails it with -108 after
    // the host's memory alert.
    int16_t CopyFileIntoJob(int16_t descriptor, int64_t count);

    // Bytes written so far, including those still buffered.
    int64_t Offset() const { return flushed_ + static_cast<int64_t>(used_); }
    // True when the last byte written was a CR or an LF (or nothing was written).
    bool AtLineStart() const { return lastByte_ == '\r' || lastByte_ == '\n' || Offset() == 0; }
    // The OR of every failure met; 0 while all went well.
    int16_t Result() const { return result_; }
    // The system's error number of the first failure when a write or the
    // close failed it; 0 otherwise.
    int OsError() const { return osError_; }
    // Fails the file with `code` (non-zero) without writing: a section met a
    // fault of its own. Returns the result.
    int16_t Refuse(int16_t code);
    // Writes what is buffered and closes the descriptor; a failed close fails
    // the file. Returns the final result. Closing twice does nothing more.
    int16_t Close();

private:
    bool Fail(int16_t code);
    // The same for a failed system call, keeping its error number.
    bool FailWith(int16_t code, int osError);
    void Put(std::string_view bytes);
    void PutValue(std::string_view value);
    int16_t EndLine();
    void Flush();

    int16_t descriptor_;
    std::string_view lineEnd_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t used_ = 0;
    int64_t flushed_ = 0;
    int16_t result_ = 0;
    int osError_ = 0;
    uint8_t lastByte_ = 0;
};

}  // namespace vespren
