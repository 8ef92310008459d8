/*
 * Builds the XML by appending to one string: the root element, one self-closing line a frame, then
 * the end tag; names and the path pass through XmlAttribute, numbers need no escaping.
 */
#include "AtlasXml.h"

#include "XmlText.h"

namespace morvane {

std::string AtlasXml(const AtlasSheet& sheet) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TextureAtlas imagePath=\"" +
                      XmlAttribute(sheet.image) + "\">\n";
    for (const AtlasFrame& frame : sheet.frames) {
        const PackRect& r = frame.rect;
        xml += "  <SubTexture name=\"" + XmlAttribute(frame.name) + "\" x=\"" +
               std::to_string(r.x) + "\" y=\"" + std::to_string(r.y) + "\" width=\"" +
               std::to_string(r.width) + "\" height=\"" + std::to_string(r.height) + "\"";
        // The loaders draw a trimmed frame at minus its offset in a frame of
        // the source's size.
        if (frame.Trimmed()) {
            xml += " frameX=\"" + std::to_string(-frame.kept.x) + "\" frameY=\"" +
                   std::to_string(-frame.kept.y) + "\" frameWidth=\"" +
                   std::to_string(frame.sourceWidth) + "\" frameHeight=\"" +
                   std::to_string(frame.sourceHeight) + "\"";
        }
        // Ends the element either way: an upright, untrimmed frame stops after `height`, a trimmed
        // one after `frameHeight`.
        xml += "/>\n";
    }
    xml += "</TextureAtlas>\n";
    return xml;
}

}  // namespace morvane
