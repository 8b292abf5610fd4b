// Reading what the command line names: a file, or standard input for "-".
#pragma once

#include <string>

namespace vantorel::cli {

// Why `name` cannot be read as an input file ("" when it can): it is "-", or a file
// that exists and is not a directory.
std::string InputFileProblem(const std::string& name);

// The whole of the file `name`, or of standard input for "-". False (with `error`)
// when it cannot be read.
bool ReadInput(const std::string& name, std::string* text, std::string* error);

// The label of an input in messages: "stdin" for "-", otherwise the name.
std::string InputLabel(const std::string& name);

} // namespace vantorel::cli
