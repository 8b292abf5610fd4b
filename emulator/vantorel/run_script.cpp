/*
 * Feeds script lines to the session until one fails, writing a line's output before its error.
 */
#include "run_script.h"

namespace vantorel {

bool RunScript(Session& session, cli::InputLines& in, const std::string& name, std::ostream& out,
               std::ostream& err) {
    std::string line;
    std::string error;
    while (in.Next(&line, &error)) {
        std::string output;
        const bool ok = session.RunLine(line, &output, &error);
        out << output << std::flush;
        if (!ok) {
            err << name << ":" << in.Number() << ": " << error << std::endl;
            return false;
        }
    }
    // Next answers false at the end of input too; only the error text tells a failed read apart.
    if (!error.empty()) {
        err << error << std::endl;
        return false;
    }
    return true;
}

} // namespace vantorel
