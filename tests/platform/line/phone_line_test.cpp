// The line through a phone, on Gammu's dummy phone: what a submitted message becomes on
// the air, what a received one becomes in the Inbox, and the SIM phone book.
#include <gtest/gtest.h>

#include <chrono>

#include "at_modem.h"
#include "dummy_phone.h"
#include "handset/phone.h"
#include "handset/sim_card.h"
#include "handset/utf8.h"
#include "mapi_submit.h"
#include "mapi_test_device.h"

namespace {

using handset::mapi::Folder;
using handset::phone::Encoding;

// Gives each test a device, a dummy phone already bound to it and a set clock. A test puts
// messages in place, calls Start() and then drives the line one Round() at a time, so that it can
// look at the folders and the phone between rounds.
class PhoneLine : public ::testing::Test {
  protected:
    void SetUp() override {
        handset::clock::Set(Ticks("2026-12-24T09:00:00Z"));
        std::string error;
        // Asked before it is bound, the phone must already answer through its configuration file
        // alone.
        std::optional<handset::phone::Report> report = handset::phone::Ask(phone.Config(), &error);
        ASSERT_TRUE(report.has_value()) << error;
        EXPECT_EQ(report->manufacturer, "Gammu");
        ASSERT_TRUE(handset::phone::Bind(phone.Config(), &error)) << error;
    }
    void TearDown() override {
        // The line is still null in a test that never calls Start(), such as the SIM one.
        // Interfaces are counted after the stop, so that those a running line holds are not taken
        // for leaks.
        handset::phone::StopLine(line);
        EXPECT_EQ(handset::mapi::LiveInterfaces(), 0u);
    }

    // The line runs its rounds when asked to, not on its own clock.
    void Start() {
        line = handset::phone::StartLine({std::chrono::hours(1), std::chrono::seconds(5)});
        ASSERT_NE(line, nullptr);
    }
    void Round() { handset::phone::RunRound(*line); }

    TestDevice device;
    // Declared after device, because its files go under device.Root().
    DummyPhone phone{device.Root()};
    std::shared_ptr<handset::phone::PhoneLine> line;
};

// One text to send, with the alphabet and number of parts expected of it; name becomes the end of
// the test's name.
struct Text {
    const char* name;
    std::u16string text;
    Encoding encoding;
    int parts;
};

class PhoneLineSending : public PhoneLine, public ::testing::WithParamInterface<Text> {};

TEST_P(PhoneLineSending, GoesOutInItsAlphabetAndPartsAndThenLeavesOutbox) {
    const Text& text = GetParam();
    // Measure() is held to the same expectations as the parts logged below, so what is foretold
    // and what is sent must agree.
    std::optional<handset::phone::Segments> measured = handset::phone::Measure(text.text);
    ASSERT_TRUE(measured.has_value());
    EXPECT_EQ(measured->encoding, text.encoding);
    EXPECT_EQ(measured->parts, text.parts);

    Start();
    // The number is given with spaces, and the parts must go to it without them.
    ASSERT_EQ(SubmitSms({u"+1 555 0200"}, text.text.c_str()), S_OK);
    Round();
    EXPECT_TRUE(device.List(Folder::Outbox).empty());
    auto sent = device.List(Folder::SentItems);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subject, handset::utf8::Utf8FromUtf16(text.text));

    // Gammu's log covers only the last connection, so it is read before anything could connect
    // again.
    std::vector<SentPart> parts = phone.Sent();
    ASSERT_EQ(parts.size(), static_cast<size_t>(text.parts));
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].to, "+15550200");
        EXPECT_EQ(parts[i].unicode, text.encoding == Encoding::Ucs2);
        if (text.parts == 1) {
            EXPECT_TRUE(parts[i].concatenation.empty());
        } else {
            ASSERT_EQ(parts[i].concatenation.size(), 3u);
            // The value of the reference is free, but the parts of one message must share it. Part
            // numbers count from 1.
            EXPECT_EQ(parts[i].concatenation[0], parts[0].concatenation[0]);
            EXPECT_EQ(parts[i].concatenation[1], text.parts);
            EXPECT_EQ(parts[i].concatenation[2], static_cast<int>(i + 1));
        }
    }
}

// A single part holds 160 GSM characters, and each of several holds 153, so 300 need two. The one
// Cyrillic letter puts all 100 characters into UCS-2, where a single part holds 70 and each of
// several 67: two parts again, though 99 letters c alone would fit in one.
INSTANTIATE_TEST_SUITE_P(
    Texts, PhoneLineSending,
    ::testing::Values(Text{"Gsm160", std::u16string(160, u'a'), Encoding::Gsm7, 1},
                      Text{"Gsm300", std::u16string(300, u'b'), Encoding::Gsm7, 2},
                      Text{"Cyrillic100", std::u16string(99, u'c') + u"Ж", Encoding::Ucs2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhoneLine, AReceivedTwoPartMessageIsStoredOnceWholeAndLeavesThePhone) {
    // 200 + 14 + 86 = 300 characters, which makes two parts of 153 and 147.
    const std::u16string text =
        std::u16string(200, u'x') + u" and the rest " + std::u16string(86, u'y');
    // The fields run from time zone and second up to year, so this is 10:05:07 UTC on 24 December.
    phone.Receive(u"+15550300", text, GSM_DateTime{0, 7, 5, 10, 24, 12, 2026});
    ASSERT_EQ(phone.Waiting(), 2u);
    Start();
    Round();
    // The second round must find nothing more to store.
    Round();
    auto inbox = device.List(Folder::Inbox);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].subject, handset::utf8::Utf8FromUtf16(text));
    EXPECT_EQ(inbox[0].sender, "+15550300");
    // No flags at all means, among other things, that the message is unread.
    EXPECT_EQ(inbox[0].flags, 0);
    EXPECT_EQ(inbox[0].deliveryTime, Ticks("2026-12-24T10:05:07Z"));
    EXPECT_EQ(phone.Waiting(), 0u);
}

TEST_F(PhoneLine, AMessageStoredButNotDeletedFromThePhoneIsNotStoredAgain) {
    phone.Receive(u"+15550300", u"Lunch at one?", GSM_DateTime{0, 0, 30, 11, 24, 12, 2026});
    // While this fault stands the delete fails, so the message is in the Inbox and still on the
    // phone.
    handset::faults::Add({"GSM_DeleteSMS", 0, 0});
    Start();
    Round();
    EXPECT_EQ(device.List(Folder::Inbox).size(), 1u);
    EXPECT_EQ(phone.Waiting(), 1u);

    handset::faults::Clear();
    // The line meets the same message again: it must recognise it, store nothing and only make up
    // for the delete.
    Round();
    EXPECT_EQ(device.List(Folder::Inbox).size(), 1u);
    EXPECT_EQ(phone.Waiting(), 0u);
}

TEST_F(PhoneLine, APhoneThatStopsAnsweringMidSendGetsTheRestOnceItAnswersAgain) {
    Start();
    Round(); // connected
    // The 300 characters below make two parts; the fault hits the second send, so the first part
    // is out and the second is not.
    handset::faults::Add({"GSM_SendSMS", 2, 0});
    // Unplugged only after the line has connected: the first part still goes out over the open
    // connection, while the next round finds no phone to connect to. The two rounds therefore
    // leave different reasons in notSent.
    phone.Unplug();
    ASSERT_EQ(SubmitSms({u"+15550200"}, std::u16string(300, u'z').c_str()), S_OK);
    Round();
    std::vector<SentPart> before = phone.Sent();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0].concatenation.size(), 3u);
    EXPECT_EQ(before[0].concatenation[2], 1);
    auto outbox = device.List(Folder::Outbox);
    ASSERT_EQ(outbox.size(), 1u);
    // Still submitted and unsent, so the message stays queued for a later round.
    EXPECT_EQ(outbox[0].flags, MSGFLAG_READ | MSGFLAG_SUBMIT | MSGFLAG_UNSENT | MSGFLAG_FROMME);
    EXPECT_NE(outbox[0].notSent.value_or("").find("did not answer"), std::string::npos)
        << outbox[0].notSent.value_or("(none)");

    Round(); // still away
    outbox = device.List(Folder::Outbox);
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_NE(outbox[0].notSent.value_or("").find("no phone answers"), std::string::npos)
        << outbox[0].notSent.value_or("(none)");
    EXPECT_TRUE(device.List(Folder::SentItems).empty());

    phone.PlugIn();
    Round();
    // The log began anew with this connection and holds only part 2. It carries the reference of
    // part 1, without which the receiver could not join them.
    std::vector<SentPart> after = phone.Sent();
    ASSERT_EQ(after.size(), 1u);
    ASSERT_EQ(after[0].concatenation.size(), 3u);
    EXPECT_EQ(after[0].concatenation[0], before[0].concatenation[0]);
    EXPECT_EQ(after[0].concatenation[2], 2);
    EXPECT_TRUE(device.List(Folder::Outbox).empty());
    EXPECT_EQ(device.List(Folder::SentItems).size(), 1u);

    Round();
    // Still the one part in the log: a repeated send would add to it.
    EXPECT_EQ(phone.Sent().size(), 1u) << "sent again";
}

TEST_F(PhoneLine, ThePhonesSimPhoneBookReplacesTheCardAllOrNone) {
    std::string error;
    auto card = handset::sim::SimCard::Open(device.Root(), &error);
    ASSERT_NE(card, nullptr) << error;
    // Location 2 is used by neither entry of the phone, so a mere merge would leave three entries;
    // exactly two show that the card was replaced.
    ASSERT_TRUE(card->Store({2, "Old", "+15550499"}, &error)) << error;
    phone.StoreOnSim(1, u"Ann", u"+15550401");
    phone.StoreOnSim(3, u"Борис", u"+15550403");

    EXPECT_EQ(handset::phone::PullSim(&error), 2) << error;
    auto entries = card->List(&error);
    ASSERT_TRUE(entries.has_value()) << error;
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].location, 1);
    EXPECT_EQ((*entries)[0].name, "Ann");
    EXPECT_EQ((*entries)[0].number, "+15550401");
    EXPECT_EQ((*entries)[1].location, 3);
    EXPECT_EQ((*entries)[1].name, "Борис");

    phone.Unplug();
    // A failed pull gives no value rather than 0, and the card keeps the two entries it had.
    EXPECT_FALSE(handset::phone::PullSim(&error).has_value());
    EXPECT_NE(error.find("no phone answers"), std::string::npos) << error;
    EXPECT_EQ(card->List(&error)->size(), 2u);
}

// The same parts through libGammu's AT driver, to a modem on a pseudo-terminal.
TEST(PhoneLineOverAt, EachPartIsAPduTheModemIsGivenOnce) {
    TestDevice device;
    AtModem modem;
    std::ofstream(device.Root() / "modem.rc")
        << "[gammu]\ndevice = " << modem.Device() << "\nconnection = at\n";
    // libGammu's AT driver takes some seconds to connect: the line connects once.
    std::string error;
    ASSERT_TRUE(handset::phone::Bind(device.Root() / "modem.rc", &error)) << error;

    auto line = handset::phone::StartLine({std::chrono::hours(1), std::chrono::seconds(5)});
    ASSERT_NE(line, nullptr);
    const std::u16string text = std::u16string(99, u'c') + u"Ж";
    ASSERT_EQ(SubmitSms({u"+15550200"}, text.c_str()), S_OK);
    handset::phone::RunRound(*line);
    handset::phone::StopLine(line);
    EXPECT_TRUE(device.List(Folder::Outbox).empty());
    EXPECT_EQ(device.List(Folder::SentItems).size(), 1u);

    std::vector<std::string> pdus = modem.Pdus();
    ASSERT_EQ(pdus.size(), 2u);
    std::u16string joined;
    for (size_t i = 0; i < pdus.size(); ++i) {
        // The modem records the PDU as hex text, two digits to a byte.
        std::vector<unsigned char> frame(pdus[i].size() / 2);
        ASSERT_TRUE(DecodeHexBin(
            frame.data(), reinterpret_cast<const unsigned char*>(pdus[i].data()), pdus[i].size()));
        GSM_SMSMessage part;
        GSM_SetDefaultSMSData(&part);
        // The final TRUE says that the frame starts with the message centre's number, as a PDU
        // given to AT+CMGS does.
        ASSERT_EQ(GSM_DecodePDUFrame(nullptr, &part, frame.data(), frame.size(), nullptr, TRUE),
                  ERR_NONE);
        EXPECT_EQ(part.Coding, SMS_Coding_Unicode_No_Compression);
        EXPECT_EQ(std::string(DecodeUnicodeString(part.Number)), "+15550200");
        EXPECT_EQ(part.UDH.PartNumber, static_cast<int>(i + 1));
        EXPECT_EQ(part.UDH.AllParts, 2);
        // The text is in big-endian byte pairs ended by a zero pair. Both bytes must be tested,
        // since the letter c is 00 63 and its first byte alone would end the loop; Ж is 04 16,
        // joined to 0x0416.
        for (size_t c = 0; part.Text[2 * c] != 0 || part.Text[2 * c + 1] != 0; ++c) {
            joined.push_back(static_cast<char16_t>((part.Text[2 * c] << 8) | part.Text[2 * c + 1]));
        }
    }
    EXPECT_EQ(joined, text);
}

} // namespace
