#pragma once

// The stock font of a control: a font described by name, size in points,
// weight, style bits and character set, offered through IDispatch with the
// platform's font dispatch ids. The control that owns it hears of every
// change; a font put into the control is copied, never shared.
#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"

#include <functional>
#include <string>

namespace platform {

enum : DISPID {
    DISPID_FONT_NAME = 0,
    DISPID_FONT_SIZE = 2,
    DISPID_FONT_BOLD = 3,
    DISPID_FONT_ITALIC = 4,
    DISPID_FONT_UNDER = 5,
    DISPID_FONT_STRIKE = 6,
    DISPID_FONT_WEIGHT = 7,
    DISPID_FONT_CHARSET = 8,
};

struct FontDescription {
    std::u16string name;
    double size = 8.0; // points
    SHORT weight = 400;
    BOOL italic = FALSE;
    BOOL underline = FALSE;
    BOOL strikethrough = FALSE;
    SHORT charset = 0;
    bool operator==(const FontDescription&) const = default;
};

class StockFont final : public ComObject<IDispatch, IID_IDispatch> {
public:
    // One reference, the creator's.
    static StockFont* Create(ComModule& module, const FontDescription& font);

    const FontDescription& Description() const { return font_; }
    void SetDescription(const FontDescription& font);
    // Reads another font object's properties by their dispatch ids; those it
    // cannot give keep their values. DISP_E_TYPEMISMATCH when it gives no
    // name (not a font).
    HRESULT CopyFrom(IDispatch* other);
    // Called after each change; the owner clears it before it goes.
    void SetChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argumentError) override;

private:
    StockFont(ComModule& module, const FontDescription& font) : ComObject(module), font_(font) {}
    void Changed();

    FontDescription font_;
    std::function<void()> changed_;
};

} // namespace platform
