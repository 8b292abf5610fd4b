// Submits an SMS as the program does: a message made in Drafts with one recipient per
// number, its text in the subject, the SMS markings, then SubmitMessage.
#pragma once

#include <cemapi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mapi_open_store.h"

// Gathers the recipients' properties in one flat array, copies the entries that point into it to
// an address list, and hands both to MAPI. The preparing steps are checked here, while the result
// of SubmitMessage goes back to the caller, who may be testing a refusal.
inline HRESULT SubmitSms(std::vector<std::u16string> numbers, const char16_t* text) {
    OpenSmsFolder drafts(PR_CE_IPM_DRAFTS_ENTRYID);
    IMessage* message = nullptr;
    EXPECT_EQ(drafts.folder->CreateMessage(nullptr, 0, &message), S_OK);
    // Three properties per recipient, so the second one uses elements 3 to 5. The array never
    // grows, which keeps the pointers in the entries valid.
    std::vector<SPropValue> blocks(numbers.size() * 3);
    std::vector<ADRENTRY> entries(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        SPropValue* block = &blocks[i * 3];
        block[0].ulPropTag = PR_RECIPIENT_TYPE;
        block[0].Value.l = MAPI_TO;
        block[1].ulPropTag = PR_ADDRTYPE;
        block[1].Value.lpszW = const_cast<LPWSTR>(u"SMS");
        block[2].ulPropTag = PR_EMAIL_ADDRESS;
        block[2].Value.lpszW = numbers[i].data();
        entries[i] = {0, 3, block};
    }
    std::vector<BYTE> list(CbNewADRLIST(numbers.size()));
    auto* adrlist = reinterpret_cast<LPADRLIST>(list.data());
    adrlist->cEntries = static_cast<ULONG>(numbers.size());
    std::copy(entries.begin(), entries.end(), adrlist->aEntries);
    EXPECT_EQ(message->ModifyRecipients(MODRECIP_ADD, adrlist), S_OK);
    SPropValue props[3];
    props[0].ulPropTag = PR_SUBJECT;
    props[0].Value.lpszW = const_cast<LPWSTR>(text);
    props[1].ulPropTag = PR_MSG_STATUS;
    props[1].Value.l = MSGSTATUS_RECTYPE_SMS;
    props[2].ulPropTag = PR_MESSAGE_FLAGS;
    props[2].Value.l = MSGFLAG_UNSENT | MSGFLAG_FROMME;
    EXPECT_EQ(message->SetProps(3, props, nullptr), S_OK);
    // The result is kept so that the message can be released before returning.
    HRESULT hr = message->SubmitMessage(0);
    message->Release();
    return hr;
}
