/*
 * Reads many properties of one object in a single call, and copies a caller's tag array into a
 * vector. GetPropsOf settles the tag list, the caller's or the source's own, allocates one array
 * and has WriteAll fill it slot by slot. That array is also the parent of the strings written for
 * it, so freeing it releases them too.
 */
#include "props.h"

#include <cstring>

#include "buffers.h"

namespace handset::mapi {

// `out` is touched only on success, so Table::SetColumns keeps its former columns when the array
// is refused.
HRESULT TagsOf(LPSPropTagArray tags, std::vector<ULONG>* out) {
    if (tags == nullptr || tags->cValues == 0) {
        return MAPI_E_INVALID_PARAMETER;
    }
    out->assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
    return S_OK;
}

namespace {

// Fills `values` (already allocated for `tags.size()`) and tells whether any is missing.
HRESULT WriteAll(const PropertySource& source, const ULONG* tags, size_t count, void* parent,
                 LPSPropValue values, bool* anyMissing) {
    PropWriter writer(parent);
    *anyMissing = false;
    for (size_t i = 0; i < count; ++i) {
        if (!source.WriteProperty(tags[i], writer, values[i])) {
            writer.Missing(values[i], tags[i]);
            *anyMissing = true;
        }
    }
    // Checked once, after the loop: a failed allocation marks its own value missing and the writer
    // remembers it.
    return writer.ok() ? S_OK : MAPI_E_NOT_ENOUGH_MEMORY;
}

} // namespace

HRESULT GetPropsOf(const PropertySource& source, LPSPropTagArray tags, ULONG flags, ULONG* count,
                   LPSPropValue* props) {
    if (count == nullptr || props == nullptr) {
        return MAPI_E_INVALID_PARAMETER;
    }
    *count = 0;
    *props = nullptr;
    if ((flags & ~MAPI_UNICODE) != 0) {
        return MAPI_E_UNKNOWN_FLAGS;
    }
    std::vector<ULONG> all;
    const ULONG* wanted;
    size_t n;
    if (tags == nullptr) {
        all = source.PropertyTags();
        wanted = all.data();
        n = all.size();
    } else {
        if (tags->cValues == 0) {
            return MAPI_E_INVALID_PARAMETER;
        }
        wanted = tags->aulPropTag;
        n = tags->cValues;
    }
    auto* values = static_cast<LPSPropValue>(AllocateBuffer(n * sizeof(SPropValue)));
    if (values == nullptr) {
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    bool anyMissing;
    if (HRESULT hr = WriteAll(source, wanted, n, values, values, &anyMissing); FAILED(hr)) {
        FreeBuffer(values);
        return hr;
    }
    *count = static_cast<ULONG>(n);
    *props = values;
    // Missing values still count: three tags with one lacking give a count of 3, that slot typed
    // PT_ERROR.
    return anyMissing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

} // namespace handset::mapi
