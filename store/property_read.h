// One property read with a request of its own, as every read of the store is made.
#pragma once

#include <cemapi.h>

// Asks `object` for `tag` alone, with Unicode strings. *value is null or the buffer to
// free with MAPIFreeBuffer; it carries `tag` only when the object has the property.
HRESULT ReadProperty(IMAPIProp* object, ULONG tag, LPSPropValue* value);

// Whether the value read is the property asked for (not a missing one).
inline bool Carries(const SPropValue* value, ULONG tag) {
    return value != NULL && value->ulPropTag == tag;
}
