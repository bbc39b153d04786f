// `dspacket convert` and the binary form `show` reads.
#include "convert.h"

#include <iostream>

#include "engine/dsintf.h"
#include "engine/packetreader.h"

namespace dspacket {

using namespace engine;

// Any bytes that the binary reader cannot open count as XML, so input in neither form is also
// handed to the XML path.
bool IsXmlForm(const std::vector<std::uint8_t>& packet)
{
    DSEXTRACT x;
    return x.Open(packet.data(), packet.size()) != DBERR_NONE;
}

EngineResult ConvertPacket(const std::vector<std::uint8_t>& in, std::int32_t mode, std::vector<std::uint8_t>& out)
{
    DSRef<IDSBase> t;
    if (EngineResult r = CreateDSBase(t.put()))
        return r;
    // An empty input still passes a pointer to a real byte, because data() of an empty vector may
    // be null; the length passed stays 0.
    static const std::uint8_t kEmpty = 0;
    if (EngineResult r = t->AppendData(in.empty() ? &kEmpty : in.data(), in.size(), 1))
        return r;
    // The stream mode chosen here decides which form StreamDS writes: xmlOFF gives binary, xmlON
    // or xmlUTF8 give XML.
    if (EngineResult r = t->SetProp(dspropXML_STREAMMODE, static_cast<std::uintptr_t>(mode)))
        return r;
    DSPacket p;
    if (EngineResult r = t->StreamDS(&p))
        return r;
    out.assign(p.begin(), p.end());
    return DBERR_NONE;
}

// A binary packet is left untouched. An XML packet is swapped for its binary form only after the
// conversion succeeds, so on failure the caller keeps its original bytes.
EngineResult BinaryForm(std::vector<std::uint8_t>& packet)
{
    if (!IsXmlForm(packet))
        return DBERR_NONE;
    std::vector<std::uint8_t> bin;
    if (EngineResult r = ConvertPacket(packet, xmlOFF, bin))
        return r;
    packet.swap(bin);
    return DBERR_NONE;
}

} // namespace dspacket

namespace dspacket {

int RunConvert(const std::vector<std::uint8_t>& in, const std::string& form, const std::string& outFile)
{
    // With no form given, the output takes the form the input is not in: XML input becomes binary,
    // and binary input becomes plain XML (xmlON, not UTF-8).
    const std::int32_t mode = form == "xml"        ? xmlON
                              : form == "xml-utf8" ? xmlUTF8
                              : form == "binary"   ? xmlOFF
                              : IsXmlForm(in)      ? xmlOFF
                                                   : xmlON;
    std::vector<std::uint8_t> packet;
    if (EngineResult r = ConvertPacket(in, mode, packet)) {
        // A null message from the engine falls back to the word "error".
        const char* text = DBErrorMessage(r);
        std::cerr << "dspacket: " << (text ? text : "error") << '\n';
        return 1;
    }
    return WriteFile(outFile, packet);
}

} // namespace dspacket
