// The messages the merge plug-in sends an output driver, built exactly as the
// driver reads them: 306 (start a job), 307 (status), 402 (a step is
// complete) and the options messages 1215, 1245, 1247 and 1249, whose
// arguments are pointers at fixed ParamRecord offsets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/module_records.h"
#include "host/id_file.h"
#include "host/pm_string.h"

namespace kvn {

enum DriverOpcode : int32_t {
    kDriverStartJob = 306,
    kDriverJobStatus = 307,
    kDriverCheck = 401,
    kDriverStepComplete = 402,
    kDriverPpmlOptions = 1215,
    kDriverVpsOptions = 1245,
    kDriverNamingOptions = 1247,
    kDriverNamingOptionsWithCache = 1249,
};

// A message to the driver on the sender's stack.
using DriverMessage = MessageRecords;

// Writes `value` at byte offset `offset` of a record.
template <class T, class Record>
void PutAt(Record& record, size_t offset, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, &value, sizeof value);
}
template <class T, class Record>
T GetAt(const Record& record, size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof value);
    return value;
}

// The pointer argument at ParamRecord offset `offset` (584, 592, ...).
inline void*& PointerArgument(ParamRecord& params, size_t offset) { return params.pointers[(offset - 584) / 8]; }

// 306: the job's parameters, in the ReplyRecord (R) and ParamRecord (P).
struct StartJobFields {
    void* documentDatabase = nullptr;  // R 96 {database, UID}
    uint32_t documentUid = 0;
    int32_t currentRecord = 0;         // R 112
    int32_t endRecord = 0;             // R 116
    int32_t recordsPerPageSet = 1;     // R 120
    int32_t mergeMode = 0;             // R 124
    uint8_t byte128 = 0;               // R 128
    int32_t value132 = 0;              // R 132
    int32_t recordCap = 0;             // R 136
    int32_t totalPageSets = 0;         // R 140
    uint8_t perJobPrepare = 0;         // R 144
    uint8_t automated = 1;             // R 164
    uint8_t showDialogs = 0;           // R 165
    uint8_t progressFlag = 0;          // R 166
    uint8_t echoFlag = 0;              // R 167
    host::IDFile* statusFile = nullptr;      // R 168
    int32_t statusFileInterval = 0;          // R 176
    host::IDFile* commandFile = nullptr;     // R 184
    int32_t commandFileInterval = 0;         // R 192
    host::PMString* statusUrl = nullptr;     // R 200
    int32_t statusUrlInterval = 0;           // R 208
    host::PMString* jobText = nullptr;       // R 216
    int32_t restartAfter = 0;                // R 224
    int32_t keptParams[7] = {};              // P 100-124
};

inline void FillStartJob(DriverMessage& m, const StartJobFields& f) {
    PutAt(m.reply, 96, f.documentDatabase);
    PutAt(m.reply, 104, f.documentUid);
    PutAt(m.reply, 112, f.currentRecord);
    PutAt(m.reply, 116, f.endRecord);
    PutAt(m.reply, 120, f.recordsPerPageSet);
    PutAt(m.reply, 124, f.mergeMode);
    PutAt(m.reply, 128, f.byte128);
    PutAt(m.reply, 132, f.value132);
    PutAt(m.reply, 136, f.recordCap);
    PutAt(m.reply, 140, f.totalPageSets);
    PutAt(m.reply, 144, f.perJobPrepare);
    PutAt(m.reply, 164, f.automated);
    PutAt(m.reply, 165, f.showDialogs);
    PutAt(m.reply, 166, f.progressFlag);
    PutAt(m.reply, 167, f.echoFlag);
    PutAt(m.reply, 168, f.statusFile);
    PutAt(m.reply, 176, f.statusFileInterval);
    PutAt(m.reply, 184, f.commandFile);
    PutAt(m.reply, 192, f.commandFileInterval);
    PutAt(m.reply, 200, f.statusUrl);
    PutAt(m.reply, 208, f.statusUrlInterval);
    PutAt(m.reply, 216, f.jobText);
    PutAt(m.reply, 224, f.restartAfter);
    for (size_t i = 0; i < 7; ++i) m.params.longs[i] = f.keptParams[i];
}

// 307: what the merge plug-in asks and where the driver's answers go. The
// inputs are sent only when set; each output only when its pointer is set.
struct JobStatusQuery {
    const uint8_t* cancel = nullptr;  // P 632
    const uint8_t* runNow = nullptr;  // P 640
    uint8_t* busy = nullptr;          // P 584
    int32_t* zero = nullptr;          // P 592
    int32_t* percentComplete = nullptr;     // P 600
    int32_t* pageSetsOmitted = nullptr;     // P 608
    int32_t* pageSetsPrinted = nullptr;     // P 616
    int32_t* pagesOmittedByRule = nullptr;  // P 624
};

inline void FillJobStatus(DriverMessage& m, const JobStatusQuery& q) {
    PointerArgument(m.params, 584) = q.busy;
    PointerArgument(m.params, 592) = q.zero;
    PointerArgument(m.params, 600) = q.percentComplete;
    PointerArgument(m.params, 608) = q.pageSetsOmitted;
    PointerArgument(m.params, 616) = q.pageSetsPrinted;
    PointerArgument(m.params, 624) = q.pagesOmittedByRule;
    PointerArgument(m.params, 632) = const_cast<uint8_t*>(q.cancel);
    PointerArgument(m.params, 640) = const_cast<uint8_t*>(q.runNow);
}

// 402: R 0 error, R 4 the completed step's opcode, R 8 aborted.
inline void FillStepCompletion(DriverMessage& m, int32_t error, int32_t event, uint8_t aborted) {
    PutAt(m.reply, 0, error);
    PutAt(m.reply, 4, event);
    PutAt(m.reply, 8, aborted);
}

// The pointer arguments of an options message: each Set stores its value
// here and points the argument at ParamRecord offset `offset` to it. Values
// live as long as this object.
class OptionArguments {
public:
    OptionArguments& SetPString(size_t offset, std::string_view text) {
        auto& field = pstrings_.emplace_back();
        const size_t length = text.size() < 255 ? text.size() : 255;
        field[0] = static_cast<uint8_t>(length);
        std::memcpy(field.data() + 1, text.data(), length);
        return Point(offset, field.data());
    }
    OptionArguments& SetCString(size_t offset, std::string_view text) {
        return Point(offset, cstrings_.emplace_back(text).data());
    }
    OptionArguments& SetInt32(size_t offset, int32_t value) { return Point(offset, &longs_.emplace_back(value)); }
    OptionArguments& SetByte(size_t offset, uint8_t value) { return Point(offset, &bytes_.emplace_back(value)); }
    OptionArguments& SetReal(size_t offset, double points) { return Point(offset, &reals_.emplace_back(points)); }

    void ApplyTo(ParamRecord& params) const {
        for (size_t i = 0; i < 40; ++i) params.pointers[i] = pointers_[i];
    }

private:
    OptionArguments& Point(size_t offset, void* value) {
        pointers_[(offset - 584) / 8] = value;
        return *this;
    }

    void* pointers_[40] = {};
    // Deques keep every stored value where its pointer points.
    std::deque<std::array<uint8_t, 256>> pstrings_;
    std::deque<std::string> cstrings_;
    std::deque<int32_t> longs_;
    std::deque<uint8_t> bytes_;
    std::deque<double> reals_;
};

}  // namespace kvn
