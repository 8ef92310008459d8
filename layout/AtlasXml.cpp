#include "AtlasXml.h"

#include "XmlText.h"

namespace morvane {

std::string AtlasXml(const AtlasSheet& sheet) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TextureAtlas imagePath=\"" +
                      XmlAttribute(AtlasFileName(sheet.image)) + "\">\n";
    for (const AtlasFrame& frame : sheet.frames) {
        const PackRect& r = frame.rect;
        xml += "  <SubTexture name=\"" + XmlAttribute(frame.name) + "\" x=\"" +
               std::to_string(r.x) + "\" y=\"" + std::to_string(r.y) + "\" width=\"" +
               std::to_string(r.width) + "\" height=\"" + std::to_string(r.height) + "\"/>\n";
    }
    xml += "</TextureAtlas>\n";
    return xml;
}

}  // namespace morvane
