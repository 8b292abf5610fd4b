// Property values handed to callers: an SPropValue array in one MAPI buffer, with
// its strings and byte strings allocated on that buffer.
#pragma once

#include <cemapi.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "buffers.h"

namespace handset::mapi {

class PropWriter {
  public:
    explicit PropWriter(void* parent) : parent_(parent) {}

    void String(SPropValue& value, ULONG tag, std::u16string_view text);
    // A text property of at most `units` units, to be written and ended by the caller:
    // room for them and the end. Null (the value then missing) when out of memory.
    char16_t* Text(SPropValue& value, ULONG tag, size_t units);
    void Binary(SPropValue& value, ULONG tag, const BYTE* bytes, size_t size);
    // A byte string of `size` bytes, to be written by the caller; null (the value then
    // missing) when out of memory.
    BYTE* Bytes(SPropValue& value, ULONG tag, size_t size);
    void Long(SPropValue& value, ULONG tag, LONG number);
    void Time(SPropValue& value, ULONG tag, uint64_t ticks);
    // A property the object lacks: its id with PT_ERROR.
    void Missing(SPropValue& value, ULONG tag);

    // False once an allocation has failed.
    bool ok() const { return ok_; }

  private:
    void* parent_;
    bool ok_ = true;
};

// Inline: a folder read writes several values for every message.
inline void PropWriter::String(SPropValue& value, ULONG tag, std::u16string_view text) {
    if (char16_t* copy = Text(value, tag, text.size())) {
        std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
        copy[text.size()] = 0;
    }
}

inline char16_t* PropWriter::Text(SPropValue& value, ULONG tag, size_t units) {
    auto* text = static_cast<WCHAR*>(AllocateMoreUnfilled((units + 1) * sizeof(WCHAR), parent_));
    if (text == nullptr) {
        ok_ = false;
        Missing(value, tag);
        return nullptr;
    }
    value.ulPropTag = tag;
    value.Value.lpszW = text;
    return text;
}

inline void PropWriter::Binary(SPropValue& value, ULONG tag, const BYTE* bytes, size_t size) {
    if (BYTE* copy = Bytes(value, tag, size)) {
        std::memcpy(copy, bytes, size);
    }
}

inline BYTE* PropWriter::Bytes(SPropValue& value, ULONG tag, size_t size) {
    auto* bytes = static_cast<BYTE*>(AllocateMoreUnfilled(size, parent_));
    if (bytes == nullptr) {
        ok_ = false;
        Missing(value, tag);
        return nullptr;
    }
    value.ulPropTag = tag;
    value.Value.bin.cb = static_cast<ULONG>(size);
    value.Value.bin.lpb = bytes;
    return bytes;
}

inline void PropWriter::Long(SPropValue& value, ULONG tag, LONG number) {
    value.ulPropTag = tag;
    value.Value.l = number;
}

inline void PropWriter::Time(SPropValue& value, ULONG tag, uint64_t ticks) {
    value.ulPropTag = tag;
    value.Value.ft.dwLowDateTime = static_cast<DWORD>(ticks);
    value.Value.ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

inline void PropWriter::Missing(SPropValue& value, ULONG tag) {
    value.ulPropTag = CHANGE_PROP_TYPE(tag, PT_ERROR);
    value.Value.err = MAPI_E_NOT_FOUND;
}

// An object's properties as GetProps and table rows read them.
class PropertySource {
  public:
    // Writes property `tag` into `value`; false when the object lacks it.
    virtual bool WriteProperty(ULONG tag, PropWriter& writer, SPropValue& value) const = 0;
    // What GetProps answers when no tags are given.
    virtual std::vector<ULONG> PropertyTags() const = 0;

  protected:
    ~PropertySource() = default;
};

// GetProps for any object: S_OK, or MAPI_W_ERRORS_RETURNED when a value is missing.
HRESULT GetPropsOf(const PropertySource& source, LPSPropTagArray tags, ULONG flags, ULONG* count,
                   LPSPropValue* props);

// Whether a GetProps asks for one tag, with Unicode strings: nearly every read does.
inline bool IsOneTagRead(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* props) {
    return tags != nullptr && tags->cValues == 1 && count != nullptr && props != nullptr &&
           (flags & ~MAPI_UNICODE) == 0;
}

// Answers a one-tag read of `tag` with `write(tag, writer, value)` (false when the object
// lacks it), without a loop.
template <typename Write>
HRESULT ReadOneProperty(Write&& write, ULONG tag, ULONG* count, LPSPropValue* props) {
    *count = 0;
    *props = nullptr;
    auto* value = static_cast<LPSPropValue>(AllocateBuffer(sizeof(SPropValue)));
    if (value == nullptr) {
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    PropWriter writer(value);
    const bool present = write(tag, writer, *value);
    if (!writer.ok()) {
        FreeBuffer(value);
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    if (!present) {
        writer.Missing(*value, tag);
    }
    *count = 1;
    *props = value;
    return present ? S_OK : MAPI_W_ERRORS_RETURNED;
}

// GetProps with a one-tag read answered by ReadOneProperty; any other request goes to
// `others(tags, flags, count, props)`.
template <typename Write, typename Others>
HRESULT GetPropsWith(Write&& write, Others&& others, LPSPropTagArray tags, ULONG flags,
                     ULONG* count, LPSPropValue* props) {
    if (!IsOneTagRead(tags, flags, count, props)) {
        return others(tags, flags, count, props);
    }
    return ReadOneProperty(write, tags->aulPropTag[0], count, props);
}

// One row of a table: its values in `columns` order, in a buffer of their own, each
// written by `write(tag, writer, value)` (false when missing).
template <typename Write>
HRESULT BuildRowWith(Write&& write, const std::vector<ULONG>& columns, SRow* row) {
    auto* values = static_cast<LPSPropValue>(AllocateBuffer(columns.size() * sizeof(SPropValue)));
    if (values == nullptr) {
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    PropWriter writer(values);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!write(columns[i], writer, values[i])) {
            writer.Missing(values[i], columns[i]);
        }
    }
    if (!writer.ok()) {
        FreeBuffer(values);
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    row->ulAdrEntryPad = 0;
    row->cValues = static_cast<ULONG>(columns.size());
    row->lpProps = values;
    return S_OK;
}

inline HRESULT BuildRow(const PropertySource& source, const std::vector<ULONG>& columns,
                        SRow* row) {
    return BuildRowWith(
        [&source](ULONG tag, PropWriter& writer, SPropValue& value) {
            return source.WriteProperty(tag, writer, value);
        },
        columns, row);
}

// The tags of an SPropTagArray, or an error when it is malformed.
HRESULT TagsOf(LPSPropTagArray tags, std::vector<ULONG>* out);

} // namespace handset::mapi
