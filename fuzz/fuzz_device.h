// The handset the fuzz targets run on: one device root for the whole process, message
// boxes answered at once and recorded, and a way to stop with a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "handset/message_boxes.h"

namespace fuzz {

// Sets up the device on first use; later calls only clear the recorded boxes.
void PrepareDevice();

void WriteProgramFile(const char* name, const uint8_t* data, size_t size);
std::string ReadProgramFile(const char* name);

std::vector<handset::user::RecordedMessageBox> Boxes();

// Reports a broken expectation and aborts, so that the fuzzer keeps the input.
[[noreturn]] void Fail(const char* what);

} // namespace fuzz
