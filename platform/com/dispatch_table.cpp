/*
 * Calls by number are checked against a table of members and passed on to plain handler functions.
 * DispatchTable::Invoke looks up the id, tests flags, named arguments and count, then fills an
 * Arguments object with one value per declared parameter. The handler reads these through a
 * DispatchCall and sets its result with a Return method. Converted values live only until Invoke
 * returns, so a handler must copy a string, or add a reference to an object, that it wants to
 * keep.
 */
#include "platform/com/dispatch_table.h"

#include <array>

namespace platform {

namespace {

// Case is ignored for A to Z only, by adding 32 ('A' 65 becomes 'a' 97); other characters must
// match exactly.
bool SameName(const char* name, LPCOLESTR text) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    std::size_t i = 0;
    for (; name[i] != 0 && text[i] != 0; ++i) {
        if (lower(static_cast<char16_t>(name[i])) != lower(text[i])) {
            return false;
        }
    }
    // Both texts must end together: "Left" against "LeftTop" leaves the loop at index 4, where
    // only the first has ended.
    return name[i] == 0 && text[i] == 0;
}

bool IsMissing(const VARIANT& value) {
    return value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND;
}

// The arguments of one call in their declared types. An argument already of
// its type is the caller's own, used as it is: arguments stay the caller's
// for the length of the call. Conversions are owned here and freed at the end.
class Arguments {
public:
    explicit Arguments(std::size_t count) : count_(count) {
        // Eight arguments fit the inline arrays, nine go to the vectors. These are sized once, so
        // a span from All stays valid as long as this object.
        if (count_ > kInline) {
            spill_.resize(count_);
            ownedSpill_.resize(count_, 0);
        }
        for (VARIANT& argument : All()) {
            VariantInit(&argument);
        }
    }
    ~Arguments() {
        // When Convert refuses an argument half-way through a call, the later flags are still 0,
        // so only finished conversions are cleared.
        for (std::size_t i = 0; i < count_; ++i) {
            if (Owned(i)) {
                VariantClear(&All()[i]);
            }
        }
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    std::span<VARIANT> All() {
        return count_ > kInline ? std::span<VARIANT>(spill_) : std::span<VARIANT>(inline_.data(), count_);
    }

    // Argument `index` from `argument` in `type`; false when it cannot be had.
    bool Convert(std::size_t index, const VARIANT& argument, VARTYPE type) {
        VARIANT& converted = All()[index];
        if (type == VT_I2_REF) {
            if (IsMissing(argument)) {
                converted.vt = VT_I2_REF;
                // The handler gets this null from I2Ref and must test for it before using the
                // pointer.
                converted.piVal = nullptr;
                return true;
            }
            // A reference is not converted: the handler would then write to a temporary and the
            // caller would see nothing.
            if (argument.vt != VT_I2_REF) {
                return false;
            }
            converted = argument;
            return true;
        }
        if (type == VT_DISPATCH && (argument.vt != VT_DISPATCH || argument.pdispVal == nullptr)) {
            return false;
        }
        if (argument.vt == type) {
            // The copy is shallow and its owned flag stays 0, so the destructor leaves the
            // caller's string or object alone.
            converted = argument;
            return true;
        }
        Owned(index) = SUCCEEDED(VariantChangeType(&converted, &argument, 0, type)) ? 1 : 0;
        return Owned(index) != 0;
    }

private:
    char& Owned(std::size_t index) { return count_ > kInline ? ownedSpill_[index] : ownedInline_[index]; }

    // Calls of up to this many arguments take nothing from the heap.
    static constexpr std::size_t kInline = 8;
    std::size_t count_;
    std::array<VARIANT, kInline> inline_;
    std::array<char, kInline> ownedInline_{};
    std::vector<VARIANT> spill_;
    std::vector<char> ownedSpill_;
};

} // namespace

void DispatchCall::ReturnI2(SHORT value) {
    if (result_ != nullptr) {
        // Invoke has initialised the result, so clearing is valid on the first Return call and
        // frees the earlier value on a later one.
        VariantClear(result_);
        result_->vt = VT_I2;
        result_->iVal = value;
    }
}

void DispatchCall::ReturnI4(LONG value) {
    if (result_ != nullptr) {
        VariantClear(result_);
        result_->vt = VT_I4;
        result_->lVal = value;
    }
}

void DispatchCall::ReturnBool(BOOL value) {
    if (result_ != nullptr) {
        VariantClear(result_);
        result_->vt = VT_BOOL;
        // Any non-zero input is stored as the one value VARIANT_TRUE, so 1 and 5 give the same
        // result.
        result_->boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    }
}

void DispatchCall::ReturnR8(double value) {
    if (result_ != nullptr) {
        VariantClear(result_);
        result_->vt = VT_R8;
        result_->dblVal = value;
    }
}

void DispatchCall::ReturnDate(DATE value) {
    if (result_ != nullptr) {
        VariantClear(result_);
        result_->vt = VT_DATE;
        result_->date = value;
    }
}

void DispatchCall::ReturnBstr(BSTR value) {
    if (result_ == nullptr) {
        // The string already belongs to this call, so with no place to store it, it would leak
        // unless freed here.
        SysFreeString(value);
        return;
    }
    VariantClear(result_);
    result_->vt = VT_BSTR;
    result_->bstrVal = value;
}

void DispatchCall::ReturnVariant(VARIANT& value) {
    if (result_ == nullptr) {
        VariantClear(&value);
        return;
    }
    VariantClear(result_);
    *result_ = value;
    // The plain copy moved ownership to the result. VariantInit only blanks the source, where
    // VariantClear would free what the result now holds.
    VariantInit(&value);
}

void DispatchCall::ReturnDispatch(IDispatch* value) {
    if (result_ == nullptr) {
        return;
    }
    VariantClear(result_);
    result_->vt = VT_DISPATCH;
    result_->pdispVal = value;
    // A null object is still returned as VT_DISPATCH, just without a reference to add.
    if (value != nullptr) {
        value->AddRef();
    }
}

DispatchTable::DispatchTable(std::vector<DispatchMember> members) : members_(std::move(members)) {
    // Indexes rather than pointers keep the map right when the table is copied. If an id occurs
    // twice, emplace keeps the first entry.
    for (std::size_t index = 0; index < members_.size(); ++index) {
        byId_.emplace(members_[index].id, index);
    }
}

const DispatchMember* DispatchTable::Find(DISPID id) const {
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : &members_[found->second];
}

HRESULT DispatchTable::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const {
    if (names == nullptr || ids == nullptr || count == 0) {
        return E_INVALIDARG;
    }
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
        // Every place is filled before the search, so an unknown name leaves no id undefined.
        ids[i] = DISPID_UNKNOWN;
    }
    const DispatchMember* found = nullptr;
    for (const DispatchMember& member : members_) {
        if (names[0] != nullptr && SameName(member.name, names[0])) {
            found = &member;
            break;
        }
    }
    if (found == nullptr) {
        return DISP_E_UNKNOWNNAME;
    }
    ids[0] = found->id;
    // Arguments are passed by position only.
    if (count > 1) {
        // Further names would be parameter names, so the call fails, yet ids[0] holds the member
        // found and the rest stay DISPID_UNKNOWN.
        result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT DispatchTable::Invoke(void* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                              UINT* argumentError) const {
    const DispatchMember* member = Find(id);
    if (member == nullptr) {
        return DISP_E_MEMBERNOTFOUND;
    }
    DISPPARAMS none;
    if (params == nullptr) {
        params = &none;
    }
    if (params->cArgs > 0 && params->rgvarg == nullptr) {
        return E_INVALIDARG;
    }
    // A put flag wins over any other flag set with it. Method and get flags are not told apart:
    // both lead to the `invoke` handler.
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (put && (member->kind != DispatchKind::Property || member->put == nullptr)) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (!put && (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (put) {
        if (params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
            return DISP_E_PARAMNOTOPTIONAL;
        }
    } else if (params->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    // The put's value counts as one more argument, after the index arguments.
    const std::size_t count = member->parameters.size() + (put ? 1 : 0);
    if (params->cArgs != count) {
        return DISP_E_BADPARAMCOUNT;
    }
    // rgvarg holds the arguments last first; a put's value is the named
    // argument at the front.
    Arguments arguments(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool value = put && i + 1 == count;
        // With three method arguments, i = 0, 1, 2 read places 2, 1, 0. A put with one index reads
        // the index from place 1 and the value from place 0.
        const UINT place = value ? 0 : params->cArgs - 1 - static_cast<UINT>(i);
        if (!arguments.Convert(i, params->rgvarg[place], value ? member->result : member->parameters[i])) {
            // The position reported is the one in rgvarg, not the declared order: a bad first
            // argument of three gives 2.
            if (argumentError != nullptr) {
                *argumentError = place;
            }
            return DISP_E_TYPEMISMATCH;
        }
    }
    if (result != nullptr) {
        // The result is treated as uninitialised storage, so it is blanked, not cleared.
        VariantInit(result);
    }
    DispatchCall call(arguments.All(), put ? nullptr : result);
    return (put ? member->put : member->invoke)(object, call);
}

} // namespace platform
