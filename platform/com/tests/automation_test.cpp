// Automation values and late-bound calls: strings, conversions, arrays,
// the member table's checks and the connection point.
#include "platform/com/connection_point.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/safearray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(BstrTest, KeepsItsLengthAndEmbeddedZeros) {
    // The length must be given here, because a scan for the terminator would stop after "a".
    BSTR text = SysAllocStringLen(u"a\0b", 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    // The terminator lies just past the counted length.
    EXPECT_EQ(text[3], 0);
    SysFreeString(text);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    BSTR empty = SysAllocString(u"");
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

// Builds a numeric variant for the tests. Types other than I2, I4 and BOOL are stored as a double,
// so the type passed must be one that keeps its value there, such as VT_R8.
VARIANT Make(VARTYPE type, double number) {
    VARIANT value;
    VariantInit(&value);
    value.vt = type;
    switch (type) {
    case VT_I2:
        value.iVal = static_cast<SHORT>(number);
        break;
    case VT_I4:
        value.lVal = static_cast<LONG>(number);
        break;
    case VT_BOOL:
        value.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default:
        value.dblVal = number;
        break;
    }
    return value;
}

// The table covers numeric conversions; text, copies and references follow one by one, because
// they involve memory or pointers the table cannot hold simply.
TEST(VariantTest, ConversionsCheckRangesAndTexts) {
    struct Case {
        VARIANT source;
        VARTYPE target;
        HRESULT result;
        double expected;
    };
    // 32767 is the largest 16-bit value, so the first two cases sit on either side of the limit.
    // The -1.5 case shows rounding, as truncation would give -1. Truth is -1 in a variant, hence
    // the -1 expected from both BOOL cases.
    const Case cases[] = {
        {Make(VT_I4, 32767), VT_I2, S_OK, 32767}, {Make(VT_I4, 32768), VT_I2, DISP_E_OVERFLOW, 0},
        {Make(VT_R8, -1.5), VT_I4, S_OK, -2},     {Make(VT_I2, 5), VT_BOOL, S_OK, -1},
        {Make(VT_BOOL, 1), VT_I4, S_OK, -1},      {Make(VT_R8, 1e300), VT_I4, DISP_E_OVERFLOW, 0},
    };
    for (const Case& c : cases) {
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(VariantChangeType(&out, &c.source, 0, c.target), c.result);
        // The last member of a failing case is a placeholder and is not compared.
        if (c.result == S_OK) {
            EXPECT_EQ(out.vt, c.target);
            VARIANT number;
            VariantInit(&number);
            // Converting the result once more to a double lets one expected field serve all target
            // types.
            ASSERT_EQ(VariantChangeType(&number, &out, 0, VT_R8), S_OK);
            EXPECT_EQ(number.dblVal, c.expected);
        }
    }
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u" 42 ");
    VARIANT out;
    VariantInit(&out);
    // Blanks around the digits are accepted, while the trailing letter in the next text makes the
    // conversion fail.
    EXPECT_EQ(VariantChangeType(&out, &text, 0, VT_I2), S_OK);
    EXPECT_EQ(out.iVal, 42);
    VariantClear(&text);
    // Clearing left the variant empty, so its type has to be set again along with the new string.
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"42x");
    EXPECT_EQ(VariantChangeType(&out, &text, 0, VT_I2), DISP_E_TYPEMISMATCH);
    // A number to text and the copy owns its own string.
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    // Different pointers show that the string was duplicated, which is why both variants can be
    // cleared below.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    VariantClear(&text);
    VariantClear(&copy);
    VARIANT number = Make(VT_I4, -7);
    ASSERT_EQ(VariantChangeType(&out, &number, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(out.bstrVal), u"-7");
    VariantClear(&out);
    // Through a reference.
    SHORT place = 9;
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_I2 | VT_BYREF;
    reference.piVal = &place;
    // The value is fetched through the pointer, so the result is the 9 held in `place`.
    ASSERT_EQ(VariantChangeType(&out, &reference, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, 9);
    // A null reference must end in an error code and not be followed.
    reference.piVal = nullptr;
    EXPECT_EQ(VariantChangeType(&out, &reference, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

TEST(SafeArrayTest, BoundsAreCheckedAndResizingKeepsElements) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 1);
    ASSERT_NE(array, nullptr);
    LONG index = 0;
    LONG value = 5;
    EXPECT_EQ(SafeArrayPutElement(array, &index, &value), S_OK);
    SAFEARRAYBOUND bound{3, 0};
    // Grows the array from 1 to 3 elements, so the upper bound becomes 0 + 3 - 1 = 2.
    EXPECT_EQ(SafeArrayRedim(array, &bound), S_OK);
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(upper, 2);
    LONG read = -1;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &read), S_OK);
    EXPECT_EQ(read, 5);
    // Element 2 was added by the resize and must read as zero, although nothing was stored there.
    index = 2;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &read), S_OK);
    EXPECT_EQ(read, 0);
    // 3 is one past the upper bound and -1 one below the lower, the nearest indices that must
    // fail.
    index = 3;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &read), DISP_E_BADINDEX);
    index = -1;
    EXPECT_EQ(SafeArrayPutElement(array, &index, &value), DISP_E_BADINDEX);
    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(array, &data), S_OK);
    // The bound equals the present size, yet the call is still refused, because the lock is tested
    // before any size.
    EXPECT_EQ(SafeArrayRedim(array, &bound), E_FAIL);
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    // This succeeds because the lock count is back at zero.
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr);
    // 0x10000000 elements of 4 bytes would be 1 GiB, well past the 16 MiB limit.
    EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 0x10000000), nullptr);
}

struct Counter {
    SHORT value = 0;
};

// Describes one property with a getter and a setter, and one method with two parameters and no
// setter. The table holds no counter; each Invoke passes the one to work on.
const platform::DispatchTable& CounterTable() {
    using platform::DispatchCall;
    static const platform::DispatchTable table({
        {"Value",
         1,
         platform::DispatchKind::Property,
         {},
         VT_I2,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnI2(static_cast<Counter*>(o)->value);
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             static_cast<Counter*>(o)->value = c.I2(0);
             return S_OK;
         }},
        {"Add",
         2,
         platform::DispatchKind::Method,
         {VT_I2, VT_I2},
         VT_I4,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnI4(static_cast<Counter*>(o)->value + c.I2(0) * c.I2(1));
             return S_OK;
         },
         nullptr},
    });
    return table;
}

TEST(DispatchTableTest, InvokeChecksKindCountAndTypes) {
    Counter counter;
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    // Arguments are stored in reverse order, so `args[1]` is the first one.
    args[0].vt = VT_I4; // the last argument
    args[0].lVal = 3;
    args[1].vt = VT_R8;
    args[1].dblVal = 2.0;
    DISPPARAMS params{args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    const platform::DispatchTable& table = CounterTable();
    EXPECT_EQ(table.Invoke(&counter, 2, DISPATCH_METHOD, &params, &result, nullptr), S_OK);
    // The handler computes 0 + 2 * 3. The arguments were given as a double and a 32-bit integer,
    // so they were converted to the declared 16-bit type on the way.
    EXPECT_EQ(result.lVal, 6);
    params.cArgs = 1;
    EXPECT_EQ(table.Invoke(&counter, 2, DISPATCH_METHOD, &params, &result, nullptr), DISP_E_BADPARAMCOUNT);
    params.cArgs = 2;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(u"two");
    // Starts at a value no argument index here can have, so the check below proves that it was
    // written.
    UINT bad = 99;
    EXPECT_EQ(table.Invoke(&counter, 2, DISPATCH_METHOD, &params, &result, &bad), DISP_E_TYPEMISMATCH);
    // The index counts in the stored, reversed order: the text is the first argument and sits at
    // position 1.
    EXPECT_EQ(bad, 1u);
    VariantClear(&args[1]);
    EXPECT_EQ(table.Invoke(&counter, 9, DISPATCH_METHOD, &params, &result, nullptr), DISP_E_MEMBERNOTFOUND);
    // A put needs its named value; a method has none.
    DISPID named = DISPID_PROPERTYPUT;
    // Hands over one argument, `args[0]` with the value 3, and marks it as the named value of the
    // put.
    DISPPARAMS put{args, &named, 1, 1};
    EXPECT_EQ(table.Invoke(&counter, 1, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr), S_OK);
    EXPECT_EQ(counter.value, 3);
    // Add exists, but a method cannot be assigned to, so the put finds no member.
    EXPECT_EQ(table.Invoke(&counter, 2, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    put.cNamedArgs = 0;
    EXPECT_EQ(table.Invoke(&counter, 1, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr),
              DISP_E_PARAMNOTOPTIONAL);
    // The odd casing shows that names are matched without regard to case. The cast is needed
    // because the parameter type is not const.
    LPOLESTR name = const_cast<LPOLESTR>(u"vALUE");
    DISPID id = 0;
    EXPECT_EQ(table.GetIDsOfNames(&name, 1, &id), S_OK);
    EXPECT_EQ(id, 1);
}

// A sink that records the events it hears.
class Sink final : public IDispatch {
public:
    std::vector<std::string> heard;
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid != IID_IUnknown && iid != IID_IDispatch) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        // Each interface pointer handed out counts as a reference, as COM requires.
        ++references;
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    // Only counts and never deletes, since the test keeps the sink on its stack.
    ULONG Release() override { return --references; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        std::string text = std::to_string(id);
        // Walks the reversed arguments from the back to list them in call order. Testing before
        // decrementing lets the unsigned index stop after 0, and zero arguments skip the loop. The
        // values are read as 16-bit, so events must carry I2 arguments.
        for (UINT i = params->cArgs; i-- > 0;)
            text += " " + std::to_string(params->rgvarg[i].iVal);
        heard.push_back(text);
        return S_OK;
    }
    // Starts at one for the test's own reference.
    ULONG references = 1;
};

// A minimal container for the connection point. It lives on the stack, so its reference counts are
// fixed numbers and nothing is ever deleted.
class Owner final : public IConnectionPointContainer {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT FindConnectionPoint(REFIID, IConnectionPoint**) override { return E_NOTIMPL; }
};

TEST(ConnectionPointTest, SinksHearEventsInOrderUntilUnadvised) {
    Owner owner;
    const IID events = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    platform::ConnectionPoint point(owner, owner, events);
    Sink sink;
    DWORD cookie = 0;
    ASSERT_EQ(point.Advise(&sink, &cookie), S_OK);
    point.Fire(8, {platform::VariantI2(1), platform::VariantI2(2)});
    // Checked straight after Fire, so the event has to be delivered before Fire returns. The text
    // is the member id 8 followed by both arguments in call order.
    EXPECT_EQ(sink.heard, (std::vector<std::string>{"8 1 2"}));
    EXPECT_EQ(point.Unadvise(cookie), S_OK);
    // The cookie is spent after the first call, so using it again must be reported and not
    // ignored.
    EXPECT_EQ(point.Unadvise(cookie), CONNECT_E_NOCONNECTION);
    point.Fire(8, {platform::VariantI2(3), platform::VariantI2(4)});
    // Still the one event from before: the second Fire found no sink.
    EXPECT_EQ(sink.heard.size(), 1u);
    // Back to the initial count, which shows that the connection point gave up the references it
    // took.
    EXPECT_EQ(sink.references, 1u);
}

} // namespace
