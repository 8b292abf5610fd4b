// The console's commands. Each checks its words first and touches the device only
// when they are right; an error is one line in `error`.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "handset/contacts_store.h"
#include "handset/message_store.h"
#include "handset/sim_card.h"

// Opens the device's store when a command is ready to use it.
using StoreOpener = std::function<std::unique_ptr<handset::mapi::MessageStore>(std::string*)>;
// Likewise for the device's contact database.
using ContactsOpener = std::function<std::unique_ptr<handset::poom::ContactStore>(std::string*)>;

// Opens the device's SIM card when a command is ready to use it.
using CardOpener = std::function<std::unique_ptr<handset::sim::SimCard>(std::string*)>;

// Exit statuses.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// Makes the device ready for a command of the network (creating it when missing). With
// `join`, a device made now or given --network joins its network on the way.
using DeviceOpener = std::function<bool(bool join, std::string*)>;

int SmsCommand(const std::vector<std::string>& words, const StoreOpener& open, std::ostream& out,
               std::string* error);
int StoreCommand(const std::vector<std::string>& words, const StoreOpener& open, std::ostream& out,
                 std::string* error);
int ConfigCommand(const std::vector<std::string>& words, const DeviceOpener& open,
                  std::ostream& out, std::string* error);
int NetworkCommand(const std::vector<std::string>& words, const DeviceOpener& open,
                   std::ostream& out, std::string* error);
int SimCommand(const std::vector<std::string>& words, const CardOpener& open, std::ostream& out,
               std::string* error);
int ContactsCommand(const std::vector<std::string>& words, const ContactsOpener& open,
                    std::ostream& out, std::string* error);
