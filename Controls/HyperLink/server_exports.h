#pragma once
// The four entry points a host finds by name after loading the library, with the result codes
// and the class-factory interface they hand out. Identifiers travel in the usual 16-byte
// layout.
#include <cstdint>

extern "C" {

struct CeltaGuid {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

// Writes the library's classes, ProgIDs and type library into the classes root.
std::int32_t DllRegisterServer(void);
// Removes exactly what DllRegisterServer wrote.
std::int32_t DllUnregisterServer(void);
// A class factory (riid: the factory or the unknown interface) for one of the served classes.
std::int32_t DllGetClassObject(const CeltaGuid* rclsid, const CeltaGuid* riid, void** ppv);
// 0 when nothing made by the library is alive and no host holds a lock, else 1.
std::int32_t DllCanUnloadNow(void);

} // extern "C"

namespace tarn::hyperlink {

inline constexpr std::int32_t kResultOk = 0;
inline constexpr std::int32_t kResultFalse = 1;
inline constexpr std::int32_t kNoInterface = std::int32_t(0x80004002u);
inline constexpr std::int32_t kInvalidPointer = std::int32_t(0x80004003u);
inline constexpr std::int32_t kNoAggregation = std::int32_t(0x80040110u);
inline constexpr std::int32_t kClassNotAvailable = std::int32_t(0x80040111u);
inline constexpr std::int32_t kRegistrationFailed = std::int32_t(0x80040201u);

inline constexpr CeltaGuid kUnknownInterface{0x00000000u, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr CeltaGuid kClassFactoryInterface{0x00000001u, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr CeltaGuid kDispatchInterface{0x00020400u, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// What DllGetClassObject hands out. CreateInstance gives a new QObject (a QWidget for the
// windowed control and the property page) that the caller owns and deletes; riid is the
// unknown or the dispatch interface.
class ClassFactory {
public:
    virtual std::int32_t QueryInterface(const CeltaGuid* riid, void** ppv) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;
    virtual std::int32_t CreateInstance(void* outer, const CeltaGuid* riid, void** object) = 0;
    virtual std::int32_t LockServer(bool lock) = 0;

protected:
    ~ClassFactory() = default;
};

} // namespace tarn::hyperlink
