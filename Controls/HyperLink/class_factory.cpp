// The class factories DllGetClassObject hands out, one per request.
#include "Controls/HyperLink/class_factory.h"

#include "Controls/HyperLink/hyperlink_control.h"
#include "Controls/HyperLink/hyperlink_windowless.h"
#include "Controls/HyperLink/property_page.h"
#include "Controls/HyperLink/server_lifetime.h"

#include <atomic>
#include <cstring>

namespace tarn::hyperlink {
namespace {

// Makes objects of one server class. It starts with one reference and deletes itself when Release
// brings the count to zero. Its destructor is private, so nothing else can delete it.
class Factory final : public ClassFactory {
public:
    explicit Factory(ServerClassKind kind) : kind_(kind) {}

    std::int32_t QueryInterface(const CeltaGuid* riid, void** ppv) override
    {
        // The out-pointer is checked first and cleared at once, so every later failure leaves *ppv
        // null.
        if (!ppv)
            return kInvalidPointer;
        *ppv = nullptr;
        if (!riid)
            return kInvalidPointer;
        // Only the unknown and class-factory identifiers are answered; a success adds a reference
        // the caller must release.
        if (!sameGuid(*riid, kUnknownInterface) && !sameGuid(*riid, kClassFactoryInterface))
            return kNoInterface;
        AddRef();
        *ppv = static_cast<ClassFactory*>(this);
        return kResultOk;
    }

    std::uint32_t AddRef() override { return ++references_; }

    std::uint32_t Release() override
    {
        // The decremented count is kept in a local because the object may be deleted before the
        // return.
        const std::uint32_t left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    std::int32_t CreateInstance(void* outer, const CeltaGuid* riid, void** object) override
    {
        if (!object)
            return kInvalidPointer;
        *object = nullptr;
        // Aggregation is refused, and a non-null outer fails before the identifier is even
        // checked.
        if (outer)
            return kNoAggregation;
        if (!riid)
            return kInvalidPointer;
        if (!sameGuid(*riid, kUnknownInterface) && !sameGuid(*riid, kDispatchInterface))
            return kNoInterface;
        QObject* made = nullptr;
        // The factory's kind decides which object is made; the result is handed out as a QObject
        // pointer for either accepted identifier.
        switch (kind_) {
        case ServerClassKind::WindowedControl: made = new HyperLinkControl; break;
        case ServerClassKind::WindowlessControl: made = new HyperLinkWindowless; break;
        case ServerClassKind::PropertyPage: made = new PropertyPage; break;
        }
        *object = made;
        return kResultOk;
    }

    std::int32_t LockServer(bool lock) override
    {
        lockServer(lock);
        return kResultOk;
    }

private:
    ~Factory() = default;

    ServerClassKind kind_;
    std::atomic<std::uint32_t> references_{1};
    ServerObjectCount lifetime_;
};

} // namespace

bool sameGuid(const CeltaGuid& a, const CeltaGuid& b)
{
    // Compares field by field, with the eight trailing bytes compared as raw memory.
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

QUuid toUuid(const CeltaGuid& g)
{
    return QUuid(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                 g.Data4[6], g.Data4[7]);
}

CeltaGuid toGuid(const QUuid& u)
{
    // Data4 starts zeroed here and is then copied over byte for byte.
    CeltaGuid g{u.data1, u.data2, u.data3, {}};
    std::memcpy(g.Data4, u.data4, sizeof g.Data4);
    return g;
}

ClassFactory* createClassFactory(ServerClassKind kind)
{
    return new Factory(kind);
}

} // namespace tarn::hyperlink
