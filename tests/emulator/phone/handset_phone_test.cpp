// A handset bound to a phone, driven as a person drives it: the console binds it and
// reads its folders, the emulator runs it headless.
#include <csignal>

#include "dummy_phone.h"
#include "emulator_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Two programs take turns on one device directory: Console changes or reads it from outside, and
// RunHeadless runs the handset to the end of its script. Both are given device_, so what one
// leaves on disk is what the next one finds.
class HandsetPhone : public EmulatorRunTest {
  protected:
    ProcessResult Console(std::vector<std::string> words) {
        words.insert(words.begin(), {VT_DEVICE_CONSOLE, "--device", device_.string()});
        return RunProcess(words, "");
    }

    // The console prints one JSON object per line, which Dumps splits and parses; no output gives
    // an empty vector. A failed status is only recorded, so the caller goes on with whatever was
    // parsed.
    std::vector<json> Folder(const std::string& folder) {
        ProcessResult run = Console({"sms", "list", "--folder", folder, "--json"});
        EXPECT_EQ(run.status, 0) << run.err;
        return Dumps(run.out);
    }

    // The phone book's greeting closed, New, the number, the text, Send.
    void Send(const std::string& to, const std::string& text) {
        // A newline ends each script command, so neither the number nor the text may hold one; a
        // space is typed as it stands, as in "Running late".
        ProcessResult run = RunHeadless("key ACTION\nkey SOFT1\ntype " + to + "\nkey DOWN\ntype " +
                                        text + "\nkey SOFT1\ndump\n");
        ASSERT_EQ(run.status, 0) << run.err;
        auto dumps = Dumps(run.out);
        ASSERT_EQ(dumps.size(), 1u) << run.out;
        // The caption shows that the compose screen has closed, and the null message box that an
        // unplugged phone raises no error on the handset.
        EXPECT_EQ(dumps[0]["caption"], "SMS: Inbox");
        EXPECT_TRUE(dumps[0]["messagebox"].is_null()) << dumps[0]["messagebox"];
    }

    // Each test makes the phone as its first step, because it needs dir_, which SetUp fills only
    // after the fixture is constructed.
    std::unique_ptr<DummyPhone> phone;
};

TEST_F(HandsetPhone, BindingChecksThePhoneAndConfigShowSaysWhichAnswers) {
    phone = std::make_unique<DummyPhone>(dir_);
    // The first attempt has to come before any successful one: the device directory does not exist
    // yet, so its absence afterwards shows that the phone is asked before anything is made.
    phone->Unplug();
    ProcessResult refused = Console({"config", "modem", phone->Config().string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("no phone answers at " + phone->Directory().string()),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(device_)) << "a refused binding made the device";

    phone->PlugIn();
    ProcessResult bound = Console({"config", "modem", phone->Config().string()});
    EXPECT_EQ(bound.status, 0) << bound.err;
    ProcessResult show = Console({"config", "show"});
    EXPECT_NE(show.out.find("modem       " + phone->Config().string()), std::string::npos)
        << show.out;
    EXPECT_NE(
        show.out.find("phone       Gammu Dummy at " + phone->Directory().string() + ", answers"),
        std::string::npos)
        << show.out;
    json shown = json::parse(Console({"config", "show", "--json"}).out)["modem"];
    EXPECT_EQ(shown["config"], phone->Config().string());
    EXPECT_EQ(shown["answers"], true);
    EXPECT_EQ(shown["manufacturer"], "Gammu");
    phone->Unplug();
    // The binding itself has not changed since the last call; "answers" turns false because config
    // show asks the phone anew each time.
    shown = json::parse(Console({"config", "show", "--json"}).out)["modem"];
    EXPECT_EQ(shown["answers"], false);
    EXPECT_NE(shown.value("why", "").find("no phone answers"), std::string::npos) << shown;
    phone->PlugIn();
    ProcessResult status = Console({"modem", "status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_NE(status.out.find("imei          999999999999999"), std::string::npos) << status.out;

    EXPECT_EQ(Console({"config", "modem", "--none"}).status, 0);
    EXPECT_NE(Console({"config", "show"}).out.find("modem       none"), std::string::npos);
    EXPECT_TRUE(json::parse(Console({"config", "show", "--json"}).out)["modem"].is_null());
    // The phone is plugged in at this point, so the failure comes from the missing binding alone.
    ProcessResult unbound = Console({"modem", "status"});
    EXPECT_EQ(unbound.status, 1);
    EXPECT_NE(unbound.err.find("bound to no phone"), std::string::npos) << unbound.err;
}

TEST_F(HandsetPhone, AMessageSentWhileThePhoneIsAwayWaitsInOutboxUntilTheNextStart) {
    phone = std::make_unique<DummyPhone>(dir_);
    // Binding has to come before Unplug, since a phone that does not answer is refused.
    ASSERT_EQ(Console({"config", "modem", phone->Config().string()}).status, 0);
    phone->Unplug();
    Send("+15550200", "Running late");
    std::vector<json> outbox = Folder("outbox");
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0]["subject"], "Running late");
    EXPECT_NE(outbox[0].value("not_sent", "").find("no phone answers"), std::string::npos)
        << outbox[0];
    ProcessResult listed = Console({"sms", "list", "--folder", "outbox"});
    EXPECT_NE(listed.out.find("(not sent: no phone answers"), std::string::npos) << listed.out;

    phone->PlugIn();
    // The script only closes the greeting. The waiting message goes out in the course of this run,
    // and the folders are read after it has ended.
    ProcessResult run = RunHeadless("key ACTION\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Folder("outbox").empty());
    std::vector<json> sent = Folder("sent");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["encoding"], "gsm7");
    std::vector<SentPart> parts = phone->Sent();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].to, "+15550200");
}

// The handset killed as by a power cut right after the phone accepted the first of two
// parts: its next start sends the second alone, which joins the first.
TEST_F(HandsetPhone, AKillBetweenPartsLeavesOnlyTheRestForTheNextStart) {
    phone = std::make_unique<DummyPhone>(dir_);
    ASSERT_EQ(Console({"config", "modem", phone->Config().string()}).status, 0);
    // A single GSM 7-bit message holds 160 characters and a part of a longer one 153, so 300
    // letters make two parts of 153 and 147.
    const std::string text(300, 'k');
    // Send cannot be used here, as it expects status 0 and a dump, while this run is killed by the
    // fault.
    ProcessResult killed = RunHeadless("key ACTION\nkey SOFT1\ntype +15550200\nkey DOWN\ntype " +
                                           text + "\nkey SOFT1\ndump\n",
                                       {"--fault", "PhoneLine@kept:1"});
    EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    std::vector<SentPart> before = phone->Sent();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0].concatenation.size(), 3u);
    EXPECT_EQ(before[0].concatenation[2], 1);
    // With one part still to go, the message has to stay in the outbox, where the next start finds
    // it.
    ASSERT_EQ(Folder("outbox").size(), 1u);

    ASSERT_EQ(RunHeadless("key ACTION\n").status, 0);
    std::vector<SentPart> after = phone->Sent();
    // Only the second part may be in this list: the first was already read into `before`, and
    // sending it again would make the size 2.
    ASSERT_EQ(after.size(), 1u);
    ASSERT_EQ(after[0].concatenation.size(), 3u);
    // The first value has to be the same in both parts for the receiving phone to join them; the
    // third is the part's number, 1 and then 2.
    EXPECT_EQ(after[0].concatenation[0], before[0].concatenation[0]);
    EXPECT_EQ(after[0].concatenation[2], 2);
    EXPECT_TRUE(Folder("outbox").empty());
    ASSERT_EQ(Folder("sent").size(), 1u);
    EXPECT_EQ(Folder("sent")[0]["subject"], text);
}

// Killed after a received message was stored and before the phone deleted it: the next
// start deletes it without storing it again.
TEST_F(HandsetPhone, AKillBetweenStoringAndDeletingStoresTheMessageOnce) {
    phone = std::make_unique<DummyPhone>(dir_);
    phone->Receive(u"+15550300", u"Still on for lunch?", GSM_DateTime{0, 0, 30, 11, 24, 12, 2026});
    ASSERT_EQ(Console({"config", "modem", phone->Config().string()}).status, 0);
    ProcessResult killed = RunHeadless("key ACTION\n", {"--fault", "PhoneLine@stored"});
    EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    // The message is now in both places. Storing before deleting means that a kill in between
    // leaves a duplicate to sort out, not a lost message.
    EXPECT_EQ(Folder("inbox").size(), 1u);
    EXPECT_EQ(phone->Waiting(), 1u);

    ASSERT_EQ(RunHeadless("key ACTION\n").status, 0);
    std::vector<json> inbox = Folder("inbox");
    // The second start met the same message on the phone again; a size of 2 would mean that it was
    // not recognised as stored.
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0]["subject"], "Still on for lunch?");
    EXPECT_EQ(phone->Waiting(), 0u);
}

TEST_F(HandsetPhone, SimPullCopiesThePhonesSimPhoneBook) {
    phone = std::make_unique<DummyPhone>(dir_);
    // Location 5 on an otherwise unfilled card shows that the pull keeps the phone's location and
    // does not number the entries from 1.
    phone->StoreOnSim(5, u"Ann Keller", u"+15550142");
    ASSERT_EQ(Console({"config", "modem", phone->Config().string()}).status, 0);
    ProcessResult pulled = Console({"sim", "pull"});
    EXPECT_EQ(pulled.status, 0) << pulled.err;
    EXPECT_EQ(pulled.out, "pulled 1 entries from the phone's SIM\n");
    ProcessResult listed = Console({"sim", "list", "--json"});
    EXPECT_EQ(listed.out, "{\"location\":5,\"name\":\"Ann Keller\",\"number\":\"+15550142\"}\n");
}

} // namespace
