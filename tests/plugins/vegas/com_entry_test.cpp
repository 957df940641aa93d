// The plug-in's COM entry, class factory and plug-in information object,
// reached only through its exported entry points.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "harness/plugin_module.h"
#include "host/file_io_ids.h"
#include "host/plugin_info_interface.h"

namespace {

using vegas_harness::callSlot;
using vegas_harness::plugin;

// An id used where no class or interface of the module should match. The tests expect
// DllGetClassObject to hand out a factory for it anyway, and expect that factory's CreateInstance
// to refuse it with E_NOINTERFACE.
constexpr IID kOtherId = platform::guidFromRegistryForm("{01234567-89AB-CDEF-0123-456789ABCDEF}");

// Returns the factory with the one reference the module hands out, and the caller must Release it.
// A failed request is only recorded by EXPECT_EQ, so the result can then be null.
IClassFactory* getFactory(REFCLSID classId) {
    void* factory = nullptr;
    EXPECT_EQ(plugin().DllGetClassObject(classId, IID_IClassFactory, &factory), S_OK);
    return static_cast<IClassFactory*>(factory);
}

// Creates the info object through a fresh factory and releases that factory at once. That Release
// must reach zero, which holds only if the new object keeps no reference to its factory. The
// caller owns the info object's single reference.
vegas::ISfUnsharedFIOPluginInfo* createInfo() {
    IClassFactory* factory = getFactory(vegas::kPluginInfoClassId);
    void* info = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, vegas::kIidUnsharedFIOPluginInfo, &info), S_OK);
    EXPECT_EQ(factory->Release(), 0u);
    return static_cast<vegas::ISfUnsharedFIOPluginInfo*>(info);
}

// A request for (class id, IID) and its expected result.
struct Request {
    const char* what;
    // Held by reference to the id constants, so a case table must not outlive them.
    const CLSID& classId;
    const IID& iid;
    HRESULT expected;
};

TEST(VegasComEntry, ClassObjectRequests) {
    const Request cases[] = {
        {"IUnknown of any class id", kOtherId, IID_IUnknown, S_OK},
        {"IClassFactory of the plug-in class", vegas::kPluginClassId, IID_IClassFactory, S_OK},
        {"IClassFactory of the info class", vegas::kPluginInfoClassId, IID_IClassFactory, S_OK},
        {"another IID", vegas::kPluginClassId, vegas::kIidUnsharedFIOPluginInfo, E_NOINTERFACE},
    };
    for (const Request& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts non-null, pointing at itself, so a refused request is seen to clear the output to
        // null rather than leave it untouched.
        void* result = &result;
        EXPECT_EQ(plugin().DllGetClassObject(c.classId, c.iid, &result), c.expected);
        if (c.expected == S_OK) {
            ASSERT_NE(result, nullptr);
            // Each handed-out object has exactly one reference, so its first Release frees it and
            // returns 0.
            EXPECT_EQ(static_cast<IUnknown*>(result)->Release(), 0u);
        } else {
            EXPECT_EQ(result, nullptr);
        }
    }
    // A null output pointer is refused here with E_INVALIDARG, whereas CreateInstance reports the
    // same mistake as E_POINTER.
    EXPECT_EQ(plugin().DllGetClassObject(vegas::kPluginClassId, IID_IClassFactory, nullptr),
              E_INVALIDARG);
}

TEST(VegasComEntry, CreateInstanceRequests) {
    const Request cases[] = {
        {"info object for IUnknown", vegas::kPluginInfoClassId, IID_IUnknown, S_OK},
        {"info object for its IID", vegas::kPluginInfoClassId, vegas::kIidUnsharedFIOPluginInfo,
         S_OK},
        {"info class, file-class IID", vegas::kPluginInfoClassId, vegas::kIidReadFileClass,
         E_NOINTERFACE},
        {"plug-in class for IUnknown", vegas::kPluginClassId, IID_IUnknown, E_NOINTERFACE},
        {"plug-in class for the info IID", vegas::kPluginClassId, vegas::kIidUnsharedFIOPluginInfo,
         E_NOINTERFACE},
        {"plug-in class, read class", vegas::kPluginClassId, vegas::kIidReadFileClass, S_OK},
        {"plug-in class, render class", vegas::kPluginClassId, vegas::kIidRenderFileClass, S_OK},
        {"unknown class", kOtherId, IID_IUnknown, E_NOINTERFACE},
    };
    for (const Request& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh factory for each case, so every case starts from a count of one and ends by
        // freeing it.
        IClassFactory* factory = getFactory(c.classId);
        ASSERT_NE(factory, nullptr);
        void* result = &result;
        EXPECT_EQ(factory->CreateInstance(nullptr, c.iid, &result), c.expected);
        if (c.expected == S_OK) {
            ASSERT_NE(result, nullptr);
            // The object's only reference is the one handed out.
            EXPECT_EQ(static_cast<IUnknown*>(result)->Release(), 0u);
        } else {
            EXPECT_EQ(result, nullptr);
        }
        // Expected for every case, even those whose IID is refused, so the null-pointer check
        // comes before the interface check.
        EXPECT_EQ(factory->CreateInstance(nullptr, c.iid, nullptr), E_POINTER);
        EXPECT_EQ(factory->Release(), 0u);
    }
}

TEST(VegasComEntry, ReferenceCountsFreeAtZero) {
    IClassFactory* factory = getFactory(vegas::kPluginInfoClassId);
    EXPECT_EQ(factory->AddRef(), 2u);
    void* again = nullptr;
    // A successful QueryInterface adds a reference, bringing the count to 3. It returns the same
    // pointer, so IUnknown and IClassFactory are one object.
    EXPECT_EQ(factory->QueryInterface(IID_IUnknown, &again), S_OK);
    EXPECT_EQ(again, static_cast<void*>(factory));
    EXPECT_EQ(factory->QueryInterface(kOtherId, &again), E_NOINTERFACE);
    // A refused QueryInterface clears its output to null.
    EXPECT_EQ(again, nullptr);
    // These two releases undo the AddRef and the QueryInterface, leaving only the reference from
    // getFactory.
    EXPECT_EQ(factory->Release(), 2u);
    EXPECT_EQ(factory->Release(), 1u);

    // createInfo requests and frees its own factory, so each DllGetClassObject call yields a
    // separate object and this factory is still at one reference.
    vegas::ISfUnsharedFIOPluginInfo* info = createInfo();
    EXPECT_EQ(factory->Release(), 0u);  // the objects do not hold their factory
    EXPECT_EQ(info->AddRef(), 2u);
    // Counts traced: AddRef gives 2 and this QueryInterface gives 3. The refused one adds nothing,
    // so the releases read 2, 1 and finally 0.
    EXPECT_EQ(info->QueryInterface(IID_IUnknown, &again), S_OK);
    EXPECT_EQ(info->QueryInterface(IID_IClassFactory, &again), E_NOINTERFACE);
    EXPECT_EQ(info->Release(), 2u);
    EXPECT_EQ(info->Release(), 1u);
    // Freed here; the address sanitizer reports a leak or a second free.
    EXPECT_EQ(info->Release(), 0u);
}

TEST(VegasComEntry, ModuleEntryPoints) {
    // The module answers S_FALSE with no object or lock outstanding, and again after the lock pair
    // and the factory's release.
    EXPECT_EQ(plugin().DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(plugin().DllRegisterServer(), E_NOTIMPL);
    EXPECT_EQ(plugin().DllUnregisterServer(), E_NOTIMPL);
    // Only called, nothing it returns is checked; the requests after it behave as before.
    plugin().DllInitClasses();
    IClassFactory* factory = getFactory(kOtherId);
    // LockServer(1) and LockServer(0) are paired so the test leaves no lock behind.
    EXPECT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(plugin().DllCanUnloadNow(), S_FALSE);
}

TEST(VegasPluginInfo, OneEntry) {
    vegas::ISfUnsharedFIOPluginInfo* info = createInfo();
    EXPECT_EQ(info->Prepare(), S_OK);
    std::int32_t count = 0;
    EXPECT_EQ(info->GetEntryCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(info->GetEntryCount(nullptr), E_INVALIDARG);

    CLSID classId{};
    char16_t name[64];
    std::int32_t values[7] = {};
    int marker = 0;
    // Arguments in order: index, class id, name buffer with its length in units, six int32 values,
    // an int written to marker, then the seventh int32 value. Marker is the eleventh argument.
    EXPECT_EQ(info->GetEntry(0, &classId, name, 64, &values[0], &values[1], &values[2], &values[3],
                             &values[4], &values[5], &marker, &values[6]),
              S_OK);
    EXPECT_TRUE(classId == vegas::kPluginClassId);
    EXPECT_EQ(std::u16string(name), u"Tervolin Import/Export Filter");
    EXPECT_EQ(name[63], u'\0');  // the rest of the buffer is zero-filled
    // Compared by position in values[], so expected[6] is the value written through the last
    // argument, the one after marker.
    const std::int32_t expected[7] = {0x30, 3, -1, -1, -1, -1, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(values[i], expected[i]) << "value " << i + 1;
    EXPECT_EQ(marker, 0);

    // A name that fills the buffer has no terminator; nothing beyond is written.
    char16_t shortName[10];
    // Filled with '#' so every unit GetEntry writes shows up, and units past the given length must
    // stay '#'.
    std::fill(std::begin(shortName), std::end(shortName), u'#');
    // A length of 8 out of the buffer's 10 units, so the name is cut to eight units with no
    // terminator. Null pointers for every other output still give S_OK.
    EXPECT_EQ(info->GetEntry(0, nullptr, shortName, 8, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr),
              S_OK);
    // Built with an explicit length of 10 because the buffer has no terminator to stop at.
    EXPECT_EQ(std::u16string(shortName, 10), u"Tervolin##");

    // 1 is one past the single entry and -1 is negative; both are refused with E_INVALIDARG.
    for (const std::int32_t index : {1, -1}) {
        EXPECT_EQ(info->GetEntry(index, &classId, name, 64, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
                  E_INVALIDARG);
    }
    EXPECT_EQ(info->Release(), 0u);
}

// Each slot called through the raw virtual table with a call that changes
// nothing lasting, so that a reordered declaration on both sides still fails.
struct SlotCheck {
    // Used only in failure messages; the lambda in call picks the slot it actually invokes.
    int slot;
    const char* what;
    // Receives the raw object pointer and goes through callSlot, so the check does not rely on the
    // C++ interface declaration.
    std::function<std::int64_t(void*)> call;
    // Wide enough for both the HRESULT and the ULONG results the slots return.
    std::int64_t expected;
};

// Runs the checks in order on one object. Order matters: each AddRef check is followed by a
// Release that returns the count to where it was.
void checkSlots(void* object, const std::vector<SlotCheck>& checks) {
    for (const SlotCheck& check : checks) {
        EXPECT_EQ(check.call(object), check.expected) << "slot " << check.slot << " " << check.what;
    }
}

// The factory's slots 0 to 4 are called in IClassFactory order. The count starts at one from
// getFactory, so AddRef returns 2 and Release returns 1.
TEST(VegasComEntry, SlotOrder) {
    void* factory = getFactory(vegas::kPluginInfoClassId);
    checkSlots(
        factory,
        {
            {0, "QueryInterface, null result",
             [](void* o) { return callSlot<HRESULT>(o, 0, &IID_IUnknown, nullptr); }, E_INVALIDARG},
            {1, "AddRef", [](void* o) { return callSlot<ULONG>(o, 1); }, 2},
            {2, "Release", [](void* o) { return callSlot<ULONG>(o, 2); }, 1},
            {3, "CreateInstance, null result",
             [](void* o) {
                 // Null outer object, the IUnknown IID and a null result, so the call is refused
                 // with E_POINTER and nothing is created.
                 return callSlot<HRESULT>(o, 3, static_cast<void*>(nullptr), &IID_IUnknown,
                                          nullptr);
             },
             E_POINTER},
            {4, "LockServer(1)", [](void* o) { return callSlot<HRESULT>(o, 4, 1); }, S_OK},
            {4, "LockServer(0)", [](void* o) { return callSlot<HRESULT>(o, 4, 0); }, S_OK},
        });

    void* info = nullptr;
    ASSERT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IUnknown, &info),
              S_OK);
    // Released before the info object is used; the info object holds no reference to its factory.
    static_cast<IUnknown*>(factory)->Release();
    // Slots 3 to 5 are the info object's own methods: Prepare, the entry count with a null output,
    // and GetEntry with an index past the single entry.
    checkSlots(info,
               {
                   {0, "QueryInterface, foreign IID",
                    [](void* o) {
                        void* out = nullptr;
                        return callSlot<HRESULT>(o, 0, &kOtherId, &out);
                    },
                    E_NOINTERFACE},
                   {1, "AddRef", [](void* o) { return callSlot<ULONG>(o, 1); }, 2},
                   {2, "Release", [](void* o) { return callSlot<ULONG>(o, 2); }, 1},
                   {3, "prepare", [](void* o) { return callSlot<HRESULT>(o, 3); }, S_OK},
                   {4, "entry count, null output",
                    [](void* o) { return callSlot<HRESULT>(o, 4, static_cast<void*>(nullptr)); },
                    E_INVALIDARG},
                   {5, "entry 1",
                    [](void* o) {
                        void* none = nullptr;
                        // Twelve arguments in GetEntry's order, with every output null and a name
                        // length of 0.
                        return callSlot<HRESULT>(o, 5, std::int32_t{1}, none, none, std::int32_t{0},
                                                 none, none, none, none, none, none, none, none);
                    },
                    E_INVALIDARG},
               });
    EXPECT_EQ(static_cast<IUnknown*>(info)->Release(), 0u);
}

// Run as its own process (ctest runs each test alone), this is the module's
// first request for a class object.
TEST(VegasComEntry, SimultaneousFirstRequests) {
    constexpr int kThreads = 8;
    // Each thread decrements the counter and spins until it reaches zero, so all eight call
    // DllGetClassObject at about the same moment, before the module has made any class object.
    std::atomic<int> waiting{kThreads};
    std::vector<void*> factories(kThreads, nullptr);
    std::vector<HRESULT> results(kThreads, E_FAIL);
    auto& module = plugin();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Captures by reference. Each thread writes only element i of results and factories, which
        // are sized before any thread starts.
        threads.emplace_back([&, i] {
            --waiting;
            while (waiting.load() > 0) {
            }
            results[i] = module.DllGetClassObject(vegas::kPluginInfoClassId, IID_IClassFactory,
                                                  &factories[i]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Each factory must work on its own and free at its first Release, so the eight concurrent
    // calls returned eight separately counted factories.
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_EQ(results[i], S_OK) << "thread " << i;
        void* info = nullptr;
        auto* factory = static_cast<IClassFactory*>(factories[i]);
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &info), S_OK);
        EXPECT_EQ(static_cast<IUnknown*>(info)->Release(), 0u);
        EXPECT_EQ(factory->Release(), 0u);
    }
}

}  // namespace
