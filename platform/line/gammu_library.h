// libGammu, loaded the first time a phone is used: a device bound to no phone never maps
// it, nor the libraries it brings, whose relocations would cost every start.
#pragma once

#include <gammu.h>

#include <string>

namespace handset::phone {

// The calls of libGammu this line makes.
#define VT_GAMMU_CALLS(X)                                                                          \
    X(CopyUnicodeString)                                                                           \
    X(GSM_AllocStateMachine)                                                                       \
    X(GSM_ClearMultiPartSMSInfo)                                                                   \
    X(GSM_DecodeMultiPartSMS)                                                                      \
    X(GSM_DecodeSMSFrame)                                                                          \
    X(GSM_DeleteSMS)                                                                               \
    X(GSM_EncodeMultiPartSMS)                                                                      \
    X(GSM_EncodeSMSFrame)                                                                          \
    X(GSM_EncodeUDHHeader)                                                                         \
    X(GSM_ErrorString)                                                                             \
    X(GSM_FindGammuRC)                                                                             \
    X(GSM_FreeMemoryEntry)                                                                         \
    X(GSM_FreeMultiPartSMSInfo)                                                                    \
    X(GSM_FreeStateMachine)                                                                        \
    X(GSM_GetConfig)                                                                               \
    X(GSM_GetIMEI)                                                                                 \
    X(GSM_GetManufacturer)                                                                         \
    X(GSM_GetMemoryStatus)                                                                         \
    X(GSM_GetModel)                                                                                \
    X(GSM_GetModelInfo)                                                                            \
    X(GSM_GetNetworkInfo)                                                                          \
    X(GSM_GetNextMemory)                                                                           \
    X(GSM_GetNextSMS)                                                                              \
    X(GSM_GetSMSC)                                                                                 \
    X(GSM_GetSignalQuality)                                                                        \
    X(GSM_InitConnection)                                                                          \
    X(GSM_LinkSMS)                                                                                 \
    X(GSM_PhonebookFindDefaultNameNumberGroup)                                                     \
    X(GSM_ReadConfig)                                                                              \
    X(GSM_ReadDevice)                                                                              \
    X(GSM_SendSMS)                                                                                 \
    X(GSM_SetConfigNum)                                                                            \
    X(GSM_SetDefaultSMSData)                                                                       \
    X(GSM_SetSendSMSStatusCallback)                                                                \
    X(GSM_TerminateConnection)                                                                     \
    X(INI_Free)                                                                                    \
    X(UnicodeLength)

struct GammuLibrary {
#define VT_GAMMU_POINTER(name) decltype(&::name) name = nullptr;
    VT_GAMMU_CALLS(VT_GAMMU_POINTER)
#undef VT_GAMMU_POINTER
    const GSM_SMSMessageLayout* PHONE_SMSSubmit = nullptr; // how a part to send is laid out
    std::string error; // why it cannot be used; empty once every call is there
};

// The library, loaded by the first call of the process. Its calls may be made only once
// GammuLoaded said yes.
const GammuLibrary& Gammu();
// Whether libGammu is there; `error` says why not.
bool GammuLoaded(std::string* error);

} // namespace handset::phone
