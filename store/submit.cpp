/*
 * Creates a message in the session's open folder, turns the string of numbers into an address
 * list, attaches it, sets the text and the SMS properties, and submits. Each step runs only if the
 * one before succeeded. Once the message exists, every outcome passes through the same cleanup at
 * the end.
 */
#include <wcrt.h>

#include "store/store_session.h"

namespace {

// The compose screen's To field holds 2500 characters: at most 1250 numbers.
constexpr ULONG MaxRecipients = 1250;

} // namespace

bool StoreSession::Submit(WCHAR* to, const WCHAR* text, LONG* error) {
    IMessage* message = NULL;
    if (FAILED(openFolder->CreateMessage(NULL, 0, &message))) {
        *error = 50006;
        return false;
    }

    // One recipient block per number; a block that cannot be had fails the whole
    // send rather than leave a number out.
    static SizedADRLIST(MaxRecipients, recipients);
    // The list is static and still holds the previous call's count, which would otherwise add old
    // entries to this message.
    recipients.cEntries = 0;
    bool listComplete = true;
    // wcstok skips empty pieces, so "111;;222;" gives two numbers.
    for (WCHAR* number = wcstok(to, TEXT(";")); number != NULL; number = wcstok(NULL, TEXT(";"))) {
        LPSPropValue block = NULL;
        // The limit is tested before allocating, so a number too many leaves no block behind.
        if (recipients.cEntries == MaxRecipients ||
            FAILED(MAPIAllocateBuffer(3 * sizeof(SPropValue), reinterpret_cast<LPVOID*>(&block)))) {
            listComplete = false;
            break;
        }
        block[0].ulPropTag = PR_RECIPIENT_TYPE;
        block[0].Value.l = MAPI_TO;
        block[1].ulPropTag = PR_ADDRTYPE;
        block[1].Value.lpszW = const_cast<LPWSTR>(TEXT("SMS"));
        block[2].ulPropTag = PR_EMAIL_ADDRESS;
        // The block points into `to` and holds no copy, so that buffer must stay unchanged until
        // the recipients are added.
        block[2].Value.lpszW = number;
        ADRENTRY& entry = recipients.aEntries[recipients.cEntries++];
        entry.ulReserved1 = 0;
        entry.cValues = 3;
        entry.rgPropVals = block;
    }

    bool submitted = false;
    if (!listComplete ||
        FAILED(message->ModifyRecipients(MODRECIP_ADD, reinterpret_cast<LPADRLIST>(&recipients)))) {
        *error = 50005;
    } else {
        SPropValue props[3];
        props[0].ulPropTag = PR_SUBJECT;
        props[0].Value.lpszW = const_cast<LPWSTR>(text);
        props[1].ulPropTag = PR_MSG_STATUS;
        props[1].Value.l = MSGSTATUS_RECTYPE_SMS;
        props[2].ulPropTag = PR_MESSAGE_FLAGS;
        props[2].Value.l = MSGFLAG_UNSENT | MSGFLAG_FROMME;
        if (FAILED(message->SetProps(3, props, NULL))) {
            *error = 50013;
        } else if (FAILED(message->SubmitMessage(0))) {
            *error = 50004;
        } else {
            submitted = true;
        }
    }

    message->Release();
    // cEntries counts only entries that got a block: if the third allocation fails, two are freed.
    for (ULONG i = 0; i < recipients.cEntries; i++) {
        MAPIFreeBuffer(recipients.aEntries[i].rgPropVals);
    }
    return submitted;
}
