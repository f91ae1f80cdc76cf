// Path texts as the plug-ins take them apart: the host's folder, name and
// extension of a path, the extension rules of the PString layer and of the
// hot folder, and the wide form a folder listing gives.
#include "common/pstring.h"
#include "common/text_conversion.h"
#include "fuzz_support.h"
#include "host/file_utils.h"
#include "job_extension.h"
#include "wide_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzText(data, size);
    const host::IDFile file = host::FileUtils::PMStringToIDFile(host::PMString(path));
    host::IDFile folder;
    host::FileUtils::GetPathOnly(file, &folder);
    const std::string name = host::FileUtils::GetFileName(file).GetUTF8String();
    const std::string base = host::FileUtils::GetBaseFileName(file).GetUTF8String();
    const std::string extension = host::FileUtils::GetExtension(file).GetUTF8String();
    FUZZ_CHECK(name.find('/') == std::string::npos, name);
    FUZZ_CHECK(extension.empty() || name.ends_with("." + extension), name + " / " + extension);
    host::IDFile joined = folder;
    host::FileUtils::AppendPath(&joined, host::PMString(name));
    host::FileUtils::IDFileToPMString(joined);

    const std::string_view jobExtension = JobFileExtension(name);
    FUZZ_CHECK(jobExtension.empty() || (jobExtension.front() == '.' && name.ends_with(jobExtension)), name);
    IsMappedExtension(jobExtension);

    uint8_t pName[256] = {}, pExtension[256] = {};
    PStrFromCStr(pName, path.c_str());
    PStrExtension(pName, pExtension);
    FUZZ_CHECK(pExtension[0] <= pName[0], "extension longer than the name");

    // A listing's name: UTF-8 to wide and back is the same text.
    std::u16string wide;
    if (UTF8ToWide(path, wide)) {
        std::string back;
        FUZZ_CHECK(WideToUTF8(wide, back) && back == path, path);
    }
    return 0;
}
