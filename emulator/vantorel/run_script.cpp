/*
 * Feeds a script to the session line by line until one fails; blank and comment lines are counted
 * too, so the number printed matches the file.
 */
#include "run_script.h"

namespace vantorel {

bool RunScript(Session& session, std::istream& in, const std::string& name, std::ostream& out,
               std::ostream& err) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string output;
        std::string error;
        const bool ok = session.RunLine(line, &output, &error);
        out << output << std::flush;
        if (!ok) {
            err << name << ":" << number << ": " << error << std::endl;
            return false;
        }
    }
    return true;
}

} // namespace vantorel
