#pragma once
// Fault injection for tests: runs between reading a page and writing it back, where
// another program could change the page.

#include <functional>
#include <string>

namespace linkveil::hooks {

extern std::function<void(const std::string& path)> afterPageRead;

} // namespace linkveil::hooks
