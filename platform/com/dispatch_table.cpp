#include "platform/com/dispatch_table.h"

namespace platform {

namespace {

bool SameName(const char* name, LPCOLESTR text) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    std::size_t i = 0;
    for (; name[i] != 0 && text[i] != 0; ++i) {
        if (lower(static_cast<char16_t>(name[i])) != lower(text[i])) {
            return false;
        }
    }
    return name[i] == 0 && text[i] == 0;
}

bool IsMissing(const VARIANT& value) {
    return value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND;
}

// One argument in the declared type; false when it cannot be had.
bool Convert(const VARIANT& argument, VARTYPE type, VARIANT& converted) {
    VariantInit(&converted);
    if (type == VT_I2_REF) {
        if (IsMissing(argument)) {
            converted.vt = VT_I2_REF;
            converted.piVal = nullptr;
            return true;
        }
        if (argument.vt != VT_I2_REF) {
            return false;
        }
        converted = argument;
        return true;
    }
    if (type == VT_DISPATCH) {
        if (argument.vt != VT_DISPATCH || argument.pdispVal == nullptr) {
            return false;
        }
        return SUCCEEDED(VariantCopy(&converted, &argument));
    }
    return SUCCEEDED(VariantChangeType(&converted, &argument, 0, type));
}

} // namespace

void DispatchCall::ReturnI2(SHORT value) {
    if (result_ != nullptr) {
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
    VariantInit(&value);
}

void DispatchCall::ReturnDispatch(IDispatch* value) {
    if (result_ == nullptr) {
        return;
    }
    VariantClear(result_);
    result_->vt = VT_DISPATCH;
    result_->pdispVal = value;
    if (value != nullptr) {
        value->AddRef();
    }
}

const DispatchMember* DispatchTable::Find(DISPID id) const {
    for (const DispatchMember& member : members_) {
        if (member.id == id) {
            return &member;
        }
    }
    return nullptr;
}

HRESULT DispatchTable::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const {
    if (names == nullptr || ids == nullptr || count == 0) {
        return E_INVALIDARG;
    }
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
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
    std::vector<VARTYPE> types = member->parameters;
    if (put) {
        types.push_back(member->result);
    }
    if (params->cArgs != types.size()) {
        return DISP_E_BADPARAMCOUNT;
    }
    // rgvarg holds the arguments last first; a put's value is the named
    // argument at the front.
    std::vector<VARIANT> arguments(types.size());
    const auto release = [&] {
        for (VARIANT& argument : arguments) {
            if (argument.vt != VT_I2_REF) {
                VariantClear(&argument);
            }
        }
    };
    for (std::size_t i = 0; i < types.size(); ++i) {
        const UINT place = put && i + 1 == types.size() ? 0 : params->cArgs - 1 - static_cast<UINT>(i);
        if (!Convert(params->rgvarg[place], types[i], arguments[i])) {
            for (std::size_t j = i; j < arguments.size(); ++j) {
                VariantInit(&arguments[j]);
            }
            release();
            if (argumentError != nullptr) {
                *argumentError = place;
            }
            return DISP_E_TYPEMISMATCH;
        }
    }
    if (result != nullptr) {
        VariantInit(result);
    }
    DispatchCall call(arguments, put ? nullptr : result);
    const HRESULT outcome = (put ? member->put : member->invoke)(object, call);
    release();
    return outcome;
}

} // namespace platform
