// Running a whole automation script.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "session.h"

namespace vantorel {

// Runs the lines of `in` in turn, printing dumps on `out`. At the first line that is
// malformed or cannot be carried out it prints "NAME:LINE: why" on `err` and answers
// false.
bool RunScript(Session& session, std::istream& in, const std::string& name, std::ostream& out,
               std::ostream& err);

} // namespace vantorel
