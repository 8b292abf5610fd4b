// store add-store.
#include "commands.h"

namespace {

// The store is opened for change first; if that fails, nothing is added. AddStore writes its
// reason to console.error.
int AddStore(const std::string& name, bool beforeSms, Console& console) {
    auto store = console.OpenStore(Access::Change);
    if (!store) {
        return kFailed;
    }
    return store->AddStore(name, beforeSms, &console.error) ? kDone : kFailed;
}

} // namespace

void AddStoreCommands(vantorel::cli::CommandLine& line, Console& console) {
    CLI::App* store = line.App().add_subcommand("store", "the device's message stores");
    store->require_subcommand(1);
    struct Args {
        std::string name;
        bool beforeSms = false;
    };
    // CLI11 fills these fields when it parses, after this function has returned, so they live on
    // the heap and the lambda's copy of the pointer keeps them. The console is held by reference
    // and must outlive the command line.
    auto args = std::make_shared<Args>();
    CLI::App* add =
        store->add_subcommand("add-store", "another message store, last or just before \"SMS\"");
    add->add_option("NAME", args->name, "the new store's name")
        ->required()
        ->check(NotEmpty("needs a name"));
    vantorel::cli::Once(
        add->add_flag("--before-sms", args->beforeSms, "put it just before \"SMS\""));
    line.OnRun(add, [args, &console] { return AddStore(args->name, args->beforeSms, console); });
}
