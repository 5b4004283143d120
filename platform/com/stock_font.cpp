/*
 * Implements a font object whose properties are read and written late-bound through IDispatch.
 * Invoke and GetIDsOfNames forward to one member table shared by all fonts. Its getters read the
 * stored description, while its setters copy it, change one field and pass the copy to
 * SetDescription. CopyFrom gathers another font's properties into such a copy as well.
 * SetDescription stores a description that differs from the current one and then calls the owner's
 * change handler.
 */
#include "platform/com/stock_font.h"

#include "platform/com/dispatch_table.h"

namespace platform {

namespace {

constexpr SHORT kBoldWeight = 700;
constexpr SHORT kNormalWeight = 400;

// The pointer must be the StockFont pointer that Invoke passes in, because a cast from void*
// adjusts nothing.
StockFont& Font(void* object) {
    return *static_cast<StockFont*>(object);
}

using Apply = void (*)(FontDescription&, DispatchCall&);

// Works on a copy so that the comparison in SetDescription still has the old value to compare
// with; writing a value the font already has stays silent.
HRESULT Update(void* object, DispatchCall& call, Apply apply) {
    FontDescription next = Font(object).Description();
    apply(next, call);
    Font(object).SetDescription(next);
    return S_OK;
}

// Built on first use. The handlers capture nothing and receive the font as `void*`, which lets one
// table serve every instance.
const DispatchTable& Members() {
    static const DispatchTable table({
        {"Name",
         DISPID_FONT_NAME,
         DispatchKind::Property,
         {},
         VT_BSTR,
         [](void* o, DispatchCall& c) -> HRESULT {
             const std::u16string& name = Font(o).Description().name;
             // The length is passed explicitly, so the text does not depend on a terminating zero.
             BSTR text = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
             if (text == nullptr)
                 return E_OUTOFMEMORY;
             c.ReturnBstr(text);
             return S_OK;
         },
         [](void* o, DispatchCall& c) {
             return Update(o, c, [](FontDescription& f, DispatchCall& call) { f.name = call.Str(0); });
         }},
        {"Size",
         DISPID_FONT_SIZE,
         DispatchKind::Property,
         {},
         VT_R8,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnR8(Font(o).Description().size);
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             // A font has a size: none or a negative one is refused.
             if (!(c.R8(0) > 0.0))
                 return E_INVALIDARG;
             // NaN fails the comparison above as well, so it never reaches the description.
             return Update(o, c, [](FontDescription& f, DispatchCall& call) { f.size = call.R8(0); });
         }},
        {"Bold",
         DISPID_FONT_BOLD,
         DispatchKind::Property,
         {},
         VT_BOOL_ANY,
         [](void* o, DispatchCall& c) -> HRESULT {
             // Bold has no field of its own; it is derived from the weight. A weight of 700 or 900
             // reads as bold, 600 does not.
             c.ReturnBool(Font(o).Description().weight >= kBoldWeight);
             return S_OK;
         },
         [](void* o, DispatchCall& c) {
             return Update(o, c, [](FontDescription& f, DispatchCall& call) {
                 // Replaces the exact weight: setting Bold to true on a font of weight 900 leaves
                 // it at 700, and false gives 400.
                 f.weight = call.Bool(0) ? kBoldWeight : kNormalWeight;
             });
         }},
        {"Italic",
         DISPID_FONT_ITALIC,
         DispatchKind::Property,
         {},
         VT_BOOL_ANY,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnBool(Font(o).Description().italic);
             return S_OK;
         },
         [](void* o, DispatchCall& c) {
             return Update(o, c, [](FontDescription& f, DispatchCall& call) { f.italic = call.Bool(0); });
         }},
        {"Underline",
         DISPID_FONT_UNDER,
         DispatchKind::Property,
         {},
         VT_BOOL_ANY,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnBool(Font(o).Description().underline);
             return S_OK;
         },
         [](void* o, DispatchCall& c) {
             return Update(o, c, [](FontDescription& f, DispatchCall& call) { f.underline = call.Bool(0); });
         }},
        {"Strikethrough",
         DISPID_FONT_STRIKE,
         DispatchKind::Property,
         {},
         VT_BOOL_ANY,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnBool(Font(o).Description().strikethrough);
             return S_OK;
         },
         [](void* o, DispatchCall& c) {
             return Update(o, c,
                           [](FontDescription& f, DispatchCall& call) { f.strikethrough = call.Bool(0); });
         }},
        {"Weight",
         DISPID_FONT_WEIGHT,
         DispatchKind::Property,
         {},
         VT_I2,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnI2(Font(o).Description().weight);
             return S_OK;
         },
         [](void* o, DispatchCall& c) {
             return Update(o, c, [](FontDescription& f, DispatchCall& call) { f.weight = call.I2(0); });
         }},
        {"Charset",
         DISPID_FONT_CHARSET,
         DispatchKind::Property,
         {},
         VT_I2,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnI2(Font(o).Description().charset);
             return S_OK;
         },
         [](void* o, DispatchCall& c) {
             return Update(o, c, [](FontDescription& f, DispatchCall& call) { f.charset = call.I2(0); });
         }},
    });
    return table;
}

} // namespace

StockFont* StockFont::Create(ComModule& module, const FontDescription& font) {
    // The non-throwing form gives null when the object cannot be allocated, so callers must test
    // the result.
    return new (std::nothrow) StockFont(module, font);
}

void StockFont::SetDescription(const FontDescription& font) {
    // Without this test, assigning an equal font would still notify the owner.
    if (font == font_)
        return;
    font_ = font;
    // Called after the store, so a handler that reads Description sees the new font.
    Changed();
}

void StockFont::Changed() {
    // Calling an empty std::function would throw, and the handler is empty before the owner sets
    // it and after the owner clears it.
    if (changed_)
        changed_();
}

HRESULT StockFont::CopyFrom(IDispatch* other) {
    if (other == nullptr)
        return E_POINTER;
    if (other == this)
        return S_OK;
    // Reads one property and converts it to the wanted type. `value` is initialised before the
    // call, so the caller may clear it whether or not this succeeds, and `raw` is cleared on both
    // outcomes.
    const auto get = [&](DISPID id, VARTYPE type, VARIANT& value) {
        VARIANT raw;
        VariantInit(&raw);
        VariantInit(&value);
        DISPPARAMS none{};
        const bool ok =
            SUCCEEDED(other->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &raw, nullptr, nullptr)) &&
            SUCCEEDED(VariantChangeType(&value, &raw, 0, type));
        VariantClear(&raw);
        return ok;
    };
    // Collecting everything in a copy means the owner hears of one change at most, and a source
    // refused for its name leaves this font untouched.
    FontDescription next = font_;
    VARIANT value;
    if (!get(DISPID_FONT_NAME, VT_BSTR, value) || value.bstrVal == nullptr) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    // The string copies the characters up to the first zero, so the BSTR can be freed straight
    // afterwards.
    next.name = value.bstrVal;
    VariantClear(&value);
    // A size that is missing, zero or negative keeps the present one. The numeric values read from
    // here on own no memory and need no clearing.
    if (get(DISPID_FONT_SIZE, VT_R8, value) && value.dblVal > 0.0)
        next.size = value.dblVal;
    // Bold is not asked for separately, since the weight already decides it.
    if (get(DISPID_FONT_WEIGHT, VT_I2, value))
        next.weight = value.iVal;
    // A true VARIANT_BOOL is -1; comparing with zero stores 1 instead, so equal styles also
    // compare equal in SetDescription.
    if (get(DISPID_FONT_ITALIC, VT_BOOL, value))
        next.italic = value.boolVal != 0;
    if (get(DISPID_FONT_UNDER, VT_BOOL, value))
        next.underline = value.boolVal != 0;
    if (get(DISPID_FONT_STRIKE, VT_BOOL, value))
        next.strikethrough = value.boolVal != 0;
    if (get(DISPID_FONT_CHARSET, VT_I2, value))
        next.charset = value.iVal;
    SetDescription(next);
    return S_OK;
}

HRESULT StockFont::GetTypeInfoCount(UINT* count) {
    // A count of 0 tells callers that there is no type information, in line with GetTypeInfo
    // returning E_NOTIMPL.
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT StockFont::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return Members().GetIDsOfNames(names, count, ids);
}

HRESULT StockFont::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO*, UINT* argumentError) {
    // `this` is what the table's handlers receive as their object. The EXCEPINFO is left unfilled,
    // so a failure shows only in the result code and the argument index.
    return Members().Invoke(this, member, flags, params, result, argumentError);
}

} // namespace platform
