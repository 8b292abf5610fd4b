// The words of a command line after the command's name: options with or without a
// value, and the remaining positional words ("--" ends the options).
#pragma once

#include <optional>
#include <string>
#include <vector>

class Arguments {
  public:
    // `valued` lists the options that take a value, `flags` those that do not. False
    // with `error` for an unknown option or a missing value.
    bool Parse(const std::vector<std::string>& words, const std::vector<std::string>& valued,
               const std::vector<std::string>& flags, std::string* error);

    std::optional<std::string> Value(const std::string& option) const;
    bool Has(const std::string& flag) const;
    const std::vector<std::string>& Positional() const { return positional_; }

  private:
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::string> flags_;
    std::vector<std::string> positional_;
};
