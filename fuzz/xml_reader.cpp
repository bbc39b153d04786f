// Fuzz target: any document given to AppendData either fails with a result
// code or gives a table whose XML form reads back to the same XML form.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/dsintf.h"

using namespace engine;

namespace {
[[noreturn]] void Fail(const char* what, EngineResult r)
{
    std::fprintf(stderr, "XML round trip failed: %s (%u)\n", what, static_cast<unsigned>(r));
    std::abort();
}

EngineResult Xml(IDSBase* t, std::int32_t mode, DSPacket& out)
{
    t->SetProp(dspropXML_STREAMMODE, static_cast<std::uintptr_t>(mode));
    return t->StreamDS(&out);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kEmpty = 0;
    DSRef<IDSBase> t;
    if (CreateDSBase(t.put()) != DBERR_NONE)
        std::abort();
    // binary packets are the other target's; these inputs go to the XML reader
    if (size >= 4 && data[0] == 0x96 && data[1] == 0x19)
        return 0;
    if (t->AppendData(size ? data : &kEmpty, size, 1) != DBERR_NONE)
        return 0;
    const std::int32_t mode = size % 2 ? xmlUTF8 : xmlON;
    DSPacket x1, x2;
    // a table read from XML may still hold what XML cannot write (16400)
    if (EngineResult r = Xml(t.get(), mode, x1)) {
        if (r == DBERR_FIELDTYPENOTSUPPORTEDXML || r == DBERR_DELAYEDFETCHNOTSUPPORTEDXML)
            return 0;
        Fail("first write", r);
    }
    DSRef<IDSBase> t2;
    if (CreateDSBase(t2.put()) != DBERR_NONE)
        std::abort();
    if (EngineResult r = t2->AppendData(x1.data(), x1.size(), 1))
        Fail("reading the written document", r);
    if (EngineResult r = Xml(t2.get(), mode, x2))
        Fail("second write", r);
    if (x1 != x2)
        Fail("documents differ", 0);
    return 0;
}
