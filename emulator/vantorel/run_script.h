// Running a whole automation script.
#pragma once

#include <ostream>
#include <string>

#include "inputs.h"
#include "session.h"

namespace vantorel {

// Runs the lines of `in` in turn, printing dumps on `out`. At the first line that is
// malformed, too long or cannot be carried out it prints "NAME:LINE: why" on `err` and
// answers false.
bool RunScript(Session& session, cli::InputLines& in, const std::string& name, std::ostream& out,
               std::ostream& err);

} // namespace vantorel
