// LoadSignature on arbitrary signature.dat bytes. Besides not crashing: the lines keep
// their limits, an exit with them unchanged leaves the bytes as they were, and once
// saved as a new signature they load as the same lines.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_device.h"
#include "signature/signature.h"

namespace {

// At most 49 units, terminated, no half of a surrogate pair at the end; line1 holds no
// newline.
bool WellFormedLine(const WCHAR* line, bool newlineAllowed) {
    size_t length = 0;
    while (length < SIGNATURE_LINE_SIZE && line[length] != 0) {
        if (line[length] == u'\n' && !newlineAllowed) {
            return false;
        }
        length++;
    }
    if (length >= SIGNATURE_LINE_SIZE) {
        return false;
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
    if (!WellFormedLine(SignatureLines.line1, false) ||
        !WellFormedLine(SignatureLines.line2, true)) {
        fuzz::Fail("a line breaks its limits");
    }
    if (SaveSignature(nullptr) != 1 || fuzz::ReadProgramFile("signature.dat") !=
                                           std::string(reinterpret_cast<const char*>(data), size)) {
        fuzz::Fail("an exit with nothing changed did not leave the file as it was");
    }

    // The same lines set in a run that started without a signature are written, and
    // only a signature whose first line is not empty is.
    std::u16string line1 = SignatureLines.line1;
    std::u16string line2 = line1.empty() ? u"" : SignatureLines.line2;
    struct SignatureLines read = SignatureLines;
    fuzz::WriteProgramFile("signature.dat", nullptr, 0);
    LoadSignature(nullptr);
    SignatureLines = read;
    if (SaveSignature(nullptr) != 1) {
        fuzz::Fail("saving failed");
    }
    LoadSignature(nullptr);
    if (SignatureLines.line1 != line1 || SignatureLines.line2 != line2) {
        fuzz::Fail("a saved signature loads as other lines");
    }
    if (!fuzz::Boxes().empty()) {
        fuzz::Fail("a box was shown");
    }
    return 0;
}
