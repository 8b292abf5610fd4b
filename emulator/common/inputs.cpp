/*
 * Checks the name of an input and reads the input whole into memory. ReadInput goes through
 * InputFileProblem first, so both word a bad name alike.
 */
#include "inputs.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace vantorel::cli {

std::string InputFileProblem(const std::string& name) {
    if (name == "-") {
        return "";
    }
    if (name.empty()) {
        return "needs a file name or - for standard input";
    }
    // With ec, status does not throw; it follows links, so a link to a directory is refused too.
    std::error_code ec;
    const auto status = std::filesystem::status(name, ec);
    if (!std::filesystem::exists(status)) {
        return name + " does not exist";
    }
    if (std::filesystem::is_directory(status)) {
        return name + " is a directory, not a file";
    }
    return "";
}

bool ReadInput(const std::string& name, std::string* text, std::string* error) {
    if (std::string problem = InputFileProblem(name); !problem.empty()) {
        *error = problem;
        return false;
    }
    std::stringstream all;
    if (name == "-") {
        all << std::cin.rdbuf();
    } else {
        std::ifstream in(name, std::ios::binary);
        // A file that exists may still refuse to open, for example without read permission.
        if (!in) {
            *error = "cannot read " + name;
            return false;
        }
        all << in.rdbuf();
    }
    *text = all.str();
    return true;
}

std::string InputLabel(const std::string& name) {
    return name == "-" ? "stdin" : name;
}

} // namespace vantorel::cli
