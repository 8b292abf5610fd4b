// store add-store.
#include "arguments.h"
#include "commands.h"

int StoreCommand(const std::vector<std::string>& words, const StoreOpener& open, std::ostream&,
                 std::string* error) {
    if (words.empty() || words[0] != "add-store") {
        *error = words.empty() ? "store needs a command: add-store"
                               : "unknown store command " + words[0] + " (add-store)";
        return kBadUsage;
    }
    Arguments args;
    if (!args.Parse(std::vector<std::string>(words.begin() + 1, words.end()), {}, {"--before-sms"},
                    error)) {
        return kBadUsage;
    }
    if (args.Positional().size() != 1 || args.Positional()[0].empty()) {
        *error = "store add-store takes the new store's NAME";
        return kBadUsage;
    }
    auto store = open(error);
    if (!store) {
        return kFailed;
    }
    return store->AddStore(args.Positional()[0], args.Has("--before-sms"), error) ? kDone : kFailed;
}
