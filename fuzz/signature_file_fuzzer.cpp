// LoadSignature on arbitrary signature.dat bytes. Besides not crashing: the lines keep
// their limits, and once saved the signature loads as the same lines and saves as the
// same bytes.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_device.h"
#include "signature/signature.h"

namespace {

// At most `limit` units, terminated, a newline only as the last unit (when allowed),
// no half of a surrogate pair at the end.
bool WellFormedLine(const WCHAR* line, size_t limit, bool newlineAllowed) {
    size_t length = 0;
    while (length < SIGNATURE_LINE_SIZE && line[length] != 0) {
        length++;
    }
    if (length > limit) {
        return false;
    }
    for (size_t i = 0; i < length; i++) {
        if (line[i] == u'\n' && (!newlineAllowed || i + 1 != length)) {
            return false;
        }
    }
    return length == 0 || !(line[length - 1] >= 0xD800 && line[length - 1] <= 0xDBFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PrepareDevice();
    fuzz::WriteProgramFile("signature.dat", data, size);

    LoadSignature(nullptr);
    if (!fuzz::Boxes().empty()) {
        fuzz::Fail("reading an existing file showed a box");
    }
    if (!WellFormedLine(SignatureLines.line1, 48, false) ||
        !WellFormedLine(SignatureLines.line2, 49, true)) {
        fuzz::Fail("a line breaks its limits");
    }
    // Only a signature whose first line is not empty is written.
    std::u16string line1 = SignatureLines.line1;
    std::u16string line2 = line1.empty() ? u"" : SignatureLines.line2;

    if (SaveSignature(nullptr) != 1) {
        fuzz::Fail("saving failed");
    }
    std::string saved = fuzz::ReadProgramFile("signature.dat");
    LoadSignature(nullptr);
    if (SignatureLines.line1 != line1 || SignatureLines.line2 != line2) {
        fuzz::Fail("a saved signature loads as other lines");
    }
    if (SaveSignature(nullptr) != 1 || fuzz::ReadProgramFile("signature.dat") != saved) {
        fuzz::Fail("saving a reloaded signature gives other bytes");
    }
    if (!fuzz::Boxes().empty()) {
        fuzz::Fail("a box was shown");
    }
    return 0;
}
