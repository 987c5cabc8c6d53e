#pragma once
// The bytes each link mode inserts, spelled out as the user guide gives them (not taken from
// the engine), for the case tables of the modes and of undo.

#include <string>

namespace linkveil::testing {

inline const std::string kShortHandlers
    = " onMouseDown=\"var a=this;a.lvShort=a.lvShort||a.getAttribute('href');a.href=a.dataset.lvHref;"
      "if(event.type!='mousedown')setTimeout(function(){a.href=a.lvShort})\" onMouseUp=\"onmousedown(event)\""
      " onClick=\"onmousedown(event)\" onContextMenu=\"onmousedown(event)\"";
inline const std::string kRelAdded = " rel=\"sponsored\" data-lv-rel=\"added\"";
inline const std::string kRelMerged = " data-lv-rel=\"merged\"";
inline const std::string kRedirected = " data-lv-redirect";

// What --short-links puts before the default handlers for the full address `full`.
inline std::string ShortBlock(const std::string& full, const std::string& quote = "\"")
{
    return " data-lv-href=" + quote + full + quote + kShortHandlers;
}

} // namespace linkveil::testing
